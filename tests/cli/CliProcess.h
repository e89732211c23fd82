#pragma once

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

// Runs kurvix7-cli as a child process with a settings and data folder of its own
// (XDG_CONFIG_HOME, XDG_DATA_HOME: its job records stay there), in English, and keeps what it
// printed.
class CliProcess {
public:
    struct Result {
        bool finished = false;
        int exitCode = -1;
        int signal = 0;  // the signal that ended it, on Unix
        QByteArray out;
        QByteArray err;
        QString errText() const { return QString::fromLocal8Bit(err); }
        QString outText() const { return QString::fromLocal8Bit(out); }
        // Standard output as JSON lines; an empty object for a line that is not one.
        QList<QJsonObject> json() const
        {
            QList<QJsonObject> lines;
            for (const QByteArray &line : out.split('\n')) {
                if (!line.isEmpty())
                    lines << QJsonDocument::fromJson(line).object();
            }
            return lines;
        }
        // The line of one port.
        QJsonObject jsonFor(const QString &port) const
        {
            for (const QJsonObject &o : json()) {
                if (o.value(QStringLiteral("port")).toString() == port)
                    return o;
            }
            return {};
        }
    };

    static QString path() { return QStringLiteral(KURVIX_CLI_PATH); }

    // The setting Devices/COMn that the window and the tool read.
    void mapPort(const QString &port, const QString &device)
    {
        setSetting(QStringLiteral("Devices/") + port, device);
    }
    // Any setting; an empty value removes it.
    void setSetting(const QString &key, const QString &value)
    {
        QSettings settings(m_config.filePath(QStringLiteral("VORTAL SYSTEMS/KURVIX-7.conf")),
                           QSettings::IniFormat);
        if (value.isEmpty())
            settings.remove(key);
        else
            settings.setValue(key, value);
        settings.sync();
    }
    // The tool's data folder (records.sqlite, records-spool.sqlite).
    QString dataFolder() const
    {
        return m_config.filePath(QStringLiteral("VORTAL SYSTEMS/KURVIX-7"));
    }

    // The locale the tool runs under (LANG); English unless a test asks for another.
    void setLang(const QString &lang) { m_lang = lang; }
    // One more variable of the tool's environment (PGPASSWORD); an empty value removes it.
    void setEnv(const QString &name, const QString &value) { m_env.insert(name, value); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_config.path());
        env.insert(QStringLiteral("LANG"), m_lang);
        env.insert(QStringLiteral("LANGUAGE"), QString());
        env.remove(QStringLiteral("LC_ALL"));
        for (auto it = m_env.cbegin(); it != m_env.cend(); ++it) {
            if (it.value().isEmpty())
                env.remove(it.key());
            else
                env.insert(it.key(), it.value());
        }
        return env;
    }

    Result run(const QStringList &arguments, int timeoutMs = 60000)
    {
        start(arguments);
        return finish(timeoutMs);
    }

    // The next start() gives the tool a standard output whose reader has already gone, as a
    // pipeline's consumer that ended.
    void setClosedOutput(bool closed) { m_closedOutput = closed; }

    // The same in two steps, for a test that acts on the running process in between.
    void start(const QStringList &arguments)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(environment());
#ifdef Q_OS_UNIX
        int fds[2] = {-1, -1};
        if (m_closedOutput && ::pipe2(fds, O_CLOEXEC) == 0) {
            ::close(fds[0]);
            const int writeEnd = fds[1];
            m_process->setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
        }
#endif
        m_process->start(path(), arguments);
        m_process->waitForStarted();
#ifdef Q_OS_UNIX
        if (fds[1] >= 0)
            ::close(fds[1]);
#endif
        m_closedOutput = false;
    }
    QProcess &process() { return *m_process; }
    // Exit code -1 when it ended by a signal; signal() then says which.
    Result finish(int timeoutMs = 60000)
    {
        Result result;
        result.finished = m_process->waitForFinished(timeoutMs);
        if (!result.finished)
            m_process->kill();
        const bool normal = m_process->exitStatus() == QProcess::NormalExit;
        result.exitCode = normal ? m_process->exitCode() : -1;
        result.signal = normal ? 0 : m_process->exitCode();
        result.out = m_process->readAllStandardOutput();
        result.err = m_process->readAllStandardError();
        m_process.reset();
        return result;
    }

private:
    QTemporaryDir m_config;
    QString m_lang = QStringLiteral("C.UTF-8");
    QHash<QString, QString> m_env;
    bool m_closedOutput = false;
    std::unique_ptr<QProcess> m_process;
};

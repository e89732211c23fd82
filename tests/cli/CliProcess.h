#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

// Runs kurvix7-cli as a child process with a settings and data folder of its own
// (XDG_CONFIG_HOME, XDG_DATA_HOME: its job records stay there), in English, and keeps what it
// printed.
class CliProcess {
public:
    struct Result {
        bool finished = false;
        int exitCode = -1;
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

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_config.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LANGUAGE"), QString());
        env.remove(QStringLiteral("LC_ALL"));
        return env;
    }

    Result run(const QStringList &arguments, int timeoutMs = 60000)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(path(), arguments);
        Result result;
        result.finished = process.waitForFinished(timeoutMs);
        if (!result.finished)
            process.kill();
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private:
    QTemporaryDir m_config;
};

// A primary and its streaming standby on loopback (pg-pair.sh), kurvix7-cli writers storing
// records through the setting that names both; the primary is killed with SIGKILL mid-run and the
// standby promoted, the writers going on unchanged. Then every job has one record (none twice;
// with synchronous replication none lost), the chain continues on the new primary, and the
// verifier passes on the whole export.
#include "model/DataFile.h"
#include "model/PointTable.h"
#include "support/SimProcess.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr int kWriters = 3;
constexpr int kJobsEach = 12;
// The primary dies when this many jobs have ended, a third of the way.
constexpr int kKillAfter = kWriters * kJobsEach / 3;

QString pairScript() { return QStringLiteral(KURVIX_PG_PAIR); }

struct Run {
    QString tag;
    int exitCode = -1;
    QString stored;  // "shared" or "spool", as the job's line said
    QString err;
};

}  // namespace

class tst_records_failover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failover_data();
    void failover();

private:
    static QProcessEnvironment environment(const QString &home);
    static Run runJob(const QString &home, const QString &link, const QString &file,
                      const QString &tag);
};

QProcessEnvironment tst_records_failover::environment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), QString());
    return env;
}

Run tst_records_failover::runJob(const QString &home, const QString &link, const QString &file,
                                 const QString &tag)
{
    Run run;
    run.tag = tag;
    QProcess p;
    p.setProcessEnvironment(environment(home));
    p.start(QStringLiteral(KURVIX_CLI_PATH),
            {QStringLiteral("write"), QStringLiteral("--port"), link, file, QStringLiteral("-q"),
             QStringLiteral("--json"), QStringLiteral("--tag"), tag});
    if (!p.waitForFinished(120000))
        return run;
    run.exitCode = p.exitCode();
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("port")).toString() == link)
            run.stored = o.value(QStringLiteral("record"))
                             .toObject()
                             .value(QStringLiteral("stored"))
                             .toString();
    }
    return run;
}

void tst_records_failover::failover_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("synchronous replication") << QStringLiteral("sync");
    QTest::newRow("asynchronous replication") << QStringLiteral("async");
}

void tst_records_failover::failover()
{
    QFETCH(QString, mode);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        QSKIP("the Qt PostgreSQL driver is not installed");
    if (QDir(QStringLiteral("/usr/lib/postgresql")).isEmpty())
        QSKIP("no PostgreSQL server programs (package postgresql)");
    QProcess pair;
    pair.start(pairScript(), {QStringLiteral("start"), mode});
    QVERIFY(pair.waitForFinished(180000));
    QVERIFY2(pair.exitCode() == 0, pair.readAllStandardError().constData());
    const QStringList started =
        QString::fromLocal8Bit(pair.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    QCOMPARE(started.size(), 3);
    const QString dir = started.at(0);
    // Both servers stopped and their folder removed, however the test ends.
    struct Stop {
        QString dir;
        ~Stop() { QProcess::execute(pairScript(), {QStringLiteral("stop"), dir}); }
    } stop{dir};

    QTemporaryDir home;
    QVERIFY(home.isValid());
    {
        QSettings settings(home.filePath(QStringLiteral("VORTAL SYSTEMS/KURVIX-7.conf")),
                           QSettings::IniFormat);
        settings.setValue(
            QStringLiteral("Records/Database"),
            QStringLiteral("host=127.0.0.1,127.0.0.1 port=%1,%2 dbname=kurvix_records "
                           "user=postgres target_session_attrs=read-write "
                           "sslmode=disable")
                .arg(started.at(1), started.at(2)));
    }
    std::vector<std::unique_ptr<SimProcess>> sims;
    QStringList files;
    for (int w = 0; w < kWriters; ++w) {
        sims.push_back(std::make_unique<SimProcess>());
        QVERIFY2(sims.back()->start(), qPrintable(sims.back()->errorString()));
        PointTable t;
        for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
            t.setValue(k, qint16(10 * k + w));
        files << home.filePath(QStringLiteral("w%1.dat").arg(w));
        QVERIFY(DataFile::write(files.constLast(), t).ok());
    }

    // Each writer runs its jobs one after another, as a line PC does; the primary dies a third
    // of the way and the standby is promoted while they go on.
    QAtomicInt ended;
    std::vector<QList<Run>> runs(kWriters);
    std::vector<std::unique_ptr<QThread>> writers;
    for (int w = 0; w < kWriters; ++w) {
        const QString link = sims.at(std::size_t(w))->linkPath();
        writers.push_back(std::unique_ptr<QThread>(QThread::create([&, w, link] {
            for (int n = 0; n < kJobsEach; ++n) {
                runs.at(std::size_t(w)) << runJob(home.path(), link, files.at(w),
                                                  QStringLiteral("W%1-%2").arg(w).arg(n));
                ended.fetchAndAddRelaxed(1);
            }
        })));
        writers.back()->start();
    }
    QElapsedTimer clock;
    clock.start();
    while (ended.loadRelaxed() < kKillAfter && clock.elapsed() < 300000)
        QThread::msleep(20);
    QCOMPARE(QProcess::execute(pairScript(), {QStringLiteral("kill"), dir}), 0);
    const int atKill = ended.loadRelaxed();
    // The gap an operator (or a cluster manager) takes to promote.
    QThread::msleep(1500);
    QCOMPARE(QProcess::execute(pairScript(), {QStringLiteral("promote"), dir}), 0);
    for (auto &t : writers)
        QVERIFY(t->wait(600000));

    // What waited in the spool at the end goes now.
    QProcess push;
    push.setProcessEnvironment(environment(home.path()));
    push.start(QStringLiteral(KURVIX_CLI_PATH),
               {QStringLiteral("history"), QStringLiteral("push")});
    QVERIFY(push.waitForFinished(120000));
    QVERIFY2(push.exitCode() == 0, push.readAllStandardOutput().constData());

    QProcess history;
    history.setProcessEnvironment(environment(home.path()));
    history.start(QStringLiteral(KURVIX_CLI_PATH),
                  {QStringLiteral("history"), QStringLiteral("--json")});
    QVERIFY(history.waitForFinished(120000));
    QCOMPARE(history.exitCode(), 0);
    const QByteArray exported = history.readAllStandardOutput();
    QHash<QString, int> byTag;
    for (const QByteArray &line : exported.split('\n')) {
        if (!line.isEmpty())
            byTag[QJsonDocument::fromJson(line).object().value(QStringLiteral("tag")).toString()]++;
    }
    int jobs = 0;
    int spooled = 0;
    int lost = 0;
    for (const QList<Run> &list : runs) {
        for (const Run &run : list) {
            ++jobs;
            QVERIFY2(run.exitCode == 0, qPrintable(run.tag + QStringLiteral(": ") + run.err));
            QVERIFY2(run.stored == QLatin1String("shared") || run.stored == QLatin1String("spool"),
                     qPrintable(run.tag + QStringLiteral(": ") + run.stored));
            spooled += run.stored == QLatin1String("spool") ? 1 : 0;
            // Never twice; missing only when the dead primary had it and the standby not.
            QVERIFY2(byTag.value(run.tag) <= 1, qPrintable(run.tag));
            if (byTag.value(run.tag) == 0) {
                QVERIFY2(run.stored == QLatin1String("shared"), qPrintable(run.tag));
                ++lost;
            }
        }
    }
    qInfo(
        "%s: %d jobs, the primary killed after %d; %d records waited in the spool; %d "
        "records the writers were told were stored are lost",
        qPrintable(mode), jobs, atKill, spooled, lost);
    QCOMPARE(jobs, kWriters * kJobsEach);
    if (mode == QLatin1String("sync"))
        QCOMPARE(lost, 0);

    // The chain the new primary keeps goes on from the standby's last record, without a fork.
    QProcess check;
    check.setProcessEnvironment(environment(home.path()));
    check.start(QStringLiteral(KURVIX_CLI_PATH),
                {QStringLiteral("history"), QStringLiteral("check")});
    QVERIFY(check.waitForFinished(120000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    // And the auditors' verifier on the whole export.
    const QString exportFile = home.filePath(QStringLiteral("export.jsonl"));
    QFile out(exportFile);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(exported);
    out.close();
    QProcess verify;
    verify.start(QStringLiteral("python3"), {QStringLiteral(KURVIX_VERIFIER), exportFile});
    QVERIFY(verify.waitForFinished(120000));
    QVERIFY2(verify.exitCode() == 0, verify.readAllStandardOutput().constData());
}

QTEST_GUILESS_MAIN(tst_records_failover)
#include "tst_records_failover.moc"

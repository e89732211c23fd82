// The certificate page holds what an auditor reads off it: the tag, the values as found and as
// left, the record's hash; kurvix7 --certificate writes it without a window and fails with a
// documented exit code and a clear line.
#include "RecordFixture.h"

#include "app/ProgramOptions.h"
#include "history/Certificate.h"
#include "history/HistoryDialog.h"
#include "history/HistoryModel.h"
#include "history/RecordDetailView.h"
#include "history/RecordValues.h"
#include "platform/MessageCatalogue.h"
#include "platform/Services.h"
#include "print/FakePrinterSystem.h"
#include "records/RecordStore.h"
#include "support/FakeFileDialogs.h"
#include "support/FakePrompter.h"
#include "texts/SignatureText.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {
// One fixed UTC time, so the dates on the page do not depend on the clock.
const QDateTime kTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);

// Extracts the PDF's text with pdftotext, keeping the layout. It returns an empty string on
// timeout or a nonzero exit, so every later contains() check fails instead of hanging.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // Compatibility form: the typesetter's ligatures ("ﬀ") read as their letters.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Accepts only pdfinfo output with a page count of exactly 1 and an A4 page size.
bool pdfHasOnePage(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(30000))
        return false;
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // The trailing newline in the pattern keeps "Pages: 12" from matching as one page.
    return info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))) &&
           info.contains(QStringLiteral("(A4)"));
}
}  // namespace

class tst_certificate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pageHoldsTagValuesAndHash();
    void commandLine_data();
    void commandLine();
    void dialogSavesAndPrints();
    void verdictAtTheTop_data();
    void verdictAtTheTop();
    void unreadableRecordIsNotCertified();
    void storedByBesidePerformedBy();
    void signaturesWhereCheckedByWas_data();
    void signaturesWhereCheckedByWas();

private:
    JobRecord stored(const QString &path);
};

void tst_certificate::initTestCase()
{
    // The expected page texts are English, so the catalogue language is fixed first. All tests are
    // skipped when pdftotext is absent.
    MessageCatalogue::setLanguage(MessageCatalogue::Language::English);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

// Stores two records in an SQLite file at path and returns the second. Callers expect it to carry
// the id and hash the store gave it. On any failure it returns an empty record, whose id fails the
// callers' checks.
JobRecord tst_certificate::stored(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    RecordStore store;
    if (!store.openSqlite(path))
        return {};
    // One record before it, so the one certified is not the first of its chain.
    JobRecord first = makeRecord(QStringLiteral("SN-0"), QStringLiteral("COM2"),
                                 JobRecord::Outcome::Ok, kTime.addDays(-1));
    JobRecord r = makeRecord(QStringLiteral("SN-24002"), QStringLiteral("COM1"),
                             JobRecord::Outcome::Differences, kTime, 30);
    r.fitWorstDeviation = 0.125;
    if (!store.append(first) || !store.append(r))
        return {};
    return r;
}

void tst_certificate::pageHoldsTagValuesAndHash()
{
    QTemporaryDir dir;
    const JobRecord r = stored(dir.filePath(QStringLiteral("records.sqlite")));
    QCOMPARE(r.id, qint64(2));
    // The hash is a SHA-256 written as 64 hex characters.
    QCOMPARE(r.sha256.size(), 64);
    const QString pdf = dir.filePath(QStringLiteral("cert.pdf"));
    QString error;
    QVERIFY2(Certificate::writePdf(pdf, r, &error), qPrintable(error));
    QVERIFY(pdfHasOnePage(pdf));
    // For a look at the page: KURVIX_CERTIFICATE_SAMPLE=/tmp/sample.pdf.
    const QString sample = qEnvironmentVariable("KURVIX_CERTIFICATE_SAMPLE");
    if (!sample.isEmpty()) {
        QFile::remove(sample);
        QFile::copy(pdf, sample);
    }
    const QString text = pdfText(pdf);
    const QString words = text.simplified();
    QVERIFY2(text.contains(QStringLiteral("SN-24002")), qPrintable(text));
    QVERIFY(text.contains(r.sha256));
    QVERIFY(text.contains(r.uuid));
    // The model code comes from the fixture's context.
    QVERIFY(text.contains(QStringLiteral("1428")));
    QVERIFY(text.contains(QStringLiteral("Record 2")));
    // Point 25: X as found 12.5, as left 25.0, +12.5; Y as found 25.0, as left 50.0, +25.0.
    const QRegularExpression point25(QStringLiteral(
        "\\n\\s*25\\s+12\\.5\\s+25\\.0\\s+\\+12\\.5\\s+25\\.0\\s+50\\.0\\s+\\+25\\.0"));
    QVERIFY2(text.contains(point25), qPrintable(text));
    // Y5 (item 30) was read back as 15.1, not the 15.0 written: the verdict says one differs.
    QVERIFY(text.contains(QStringLiteral("15.1")));
    QVERIFY2(words.contains(QStringLiteral("Read back: 49 of 50 values as written.")),
             qPrintable(words));
    QVERIFY2(words.contains(QStringLiteral("Read back, not as written: Y5.")), qPrintable(words));
    // The fit deviation of 0.125 set in stored() appears as a percentage.
    QVERIFY(words.contains(QStringLiteral("0.125 %")));

    // The same drawing on an image: ink on the page, in the graph's corner too.
    const QImage page = Certificate::image(r, 60);
    // An A4 width of 210 mm at 60 dpi is 210 * 60 / 25.4 = 496.06, which rounds to 496 pixels.
    QCOMPARE(page.width(), qRound(210 * 60 / 25.4));
    int dark = 0;
    // Counts dark pixels (gray below 128) in a band from a third to a half of the height, across
    // the right third of the width. The margin of 20 pixels on the right is left out.
    for (int y = page.height() / 3; y < page.height() / 2; ++y)
        for (int x = page.width() * 2 / 3; x < page.width() - 20; ++x)
            dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    QVERIFY(dark > 100);
}

// OUT, NOFOLDER and BADSETTING are placeholders that commandLine() replaces with paths in its
// temporary directory or turns into a settings file.
void tst_certificate::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("written");
    QTest::newRow("written") << QStringList{"--certificate", "2", "-o", "OUT"}
                             << int(ProgramOptions::kCertificateWritten) << QString() << true;
    QTest::newRow("unknown id") << QStringList{"--certificate", "999", "-o", "OUT"}
                                << int(ProgramOptions::kNoSuchRecord)
                                << QStringLiteral("No record 999.") << false;
    QTest::newRow("no output") << QStringList{"--certificate", "2"} << int(ProgramOptions::kUsage)
                               << QStringLiteral("needs -o FILE.pdf") << false;
    QTest::newRow("id not a number")
        << QStringList{"--certificate", "two", "-o", "OUT"} << int(ProgramOptions::kUsage)
        << QStringLiteral("takes a record id") << false;
    QTest::newRow("folder missing")
        << QStringList{"--certificate", "2", "-o", "NOFOLDER"}
        << int(ProgramOptions::kPdfNotWritten)
        << QStringLiteral("The certificate could not be written") << false;
    QTest::newRow("database setting refused")
        << QStringList{"--certificate", "2", "-o", "OUT", "BADSETTING"}
        << int(ProgramOptions::kDatabaseUnreadable)
        << QStringLiteral("The records database cannot be read") << false;
}

void tst_certificate::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString config = dir.filePath(QStringLiteral("config"));
    // The database goes under the data folder that XDG_DATA_HOME points at below. The "written"
    // row relies on the program finding record 2 there.
    const JobRecord r = stored(data + QStringLiteral("/VORTAL SYSTEMS/KURVIX-7/records.sqlite"));
    QVERIFY(r.id > 0);
    // When the row asks for it, the marker is dropped from the arguments and a settings file is
    // written whose database setting the program refuses.
    if (arguments.removeAll(QStringLiteral("BADSETTING"))) {
        QDir().mkpath(config + QStringLiteral("/VORTAL SYSTEMS"));
        QFile ini(config + QStringLiteral("/VORTAL SYSTEMS/KURVIX-7.conf"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Records]\nDatabase=host=db1 dbname=records password=x\n");
    }
    const QString out = dir.filePath(QStringLiteral("cert.pdf"));
    // The missing folder is never created, so writing the PDF there must fail.
    arguments.replaceInStrings(QStringLiteral("NOFOLDER"),
                               dir.filePath(QStringLiteral("missing/cert.pdf")));
    arguments.replaceInStrings(QStringLiteral("OUT"), out);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // A fixed locale keeps the messages and number forms that are checked the same on every
    // machine.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // No display at all: the certificate must not need one.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KURVIX7_PATH), arguments);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // A normal exit rules out a crash before the exit code is compared.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == exitCode,
             qPrintable(QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err)));
    if (!message.isEmpty())
        QVERIFY2(err.contains(message), qPrintable(err));
    // Each failing row must leave no file at the output path.
    QCOMPARE(QFileInfo::exists(out), written);
    if (written) {
        QVERIFY(pdfHasOnePage(out));
        const QString text = pdfText(out);
        QVERIFY(text.contains(r.sha256));
        QVERIFY(text.contains(QStringLiteral("SN-24002")));
    }
}

// Drives the history dialog through fake prompter, file-dialog and printer services, so saving and
// printing run without real dialogs or printers.
void tst_certificate::dialogSavesAndPrints()
{
    QTemporaryDir dir;
    RecordConfig config;
    config.sqlitePath = dir.filePath(QStringLiteral("records.sqlite"));
    config.spoolPath = dir.filePath(QStringLiteral("spool.sqlite"));
    const JobRecord r = stored(config.sqlitePath);
    QVERIFY(r.id > 0);
    FakePrompter prompter;
    FakeFileDialogs dialogs;
    FakePrinterSystem printers;
    Services services;
    services.prompter = &prompter;
    services.fileDialogs = &dialogs;
    services.printers = &printers;
    HistoryDialog dialog(config, services);
    // The newest record is chosen as soon as the first page is in.
    QTRY_VERIFY(dialog.detail()->record().has_value());
    QCOMPARE(dialog.detail()->record()->id, r.id);

    dialogs.saveAnswer = dir.filePath(QStringLiteral("saved.pdf"));
    dialog.certificateButton()->click();
    // The save dialog is asked for PDF files only.
    QCOMPARE(dialogs.saveSuffixes, QStringList{QStringLiteral("pdf")});
    QVERIFY(pdfText(dialogs.saveAnswer).contains(r.sha256));

    // No printer: said, nothing printed; with one, the page goes to it fitted.
    dialog.printButton()->click();
    // With no printer names, the first print click only shows one prompt.
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown.constFirst().text, QStringLiteral("No printer is available."));
    printers.names = QStringList{QStringLiteral("KURVIX-PDF")};
    printers.current = printers.names.constFirst();
    dialog.printButton()->click();
    QCOMPARE(printers.printed.size(), 1);
    const QImage page = printers.printed.constFirst();
    // The printed image keeps the A4 ratio of 297 / 210, within 0.005.
    QVERIFY(qAbs(double(page.height()) / page.width() - 297.0 / 210.0) < 0.005);
    // The record as the database gave it back, with when it stored it.
    QCOMPARE(page, Certificate::image(*dialog.detail()->record()));

    // The tag filter narrows the list to the other record.
    dialog.tagFilter()->setText(QStringLiteral("SN-0"));
    // Setting the text alone does not filter the list; applyFilters() does.
    dialog.applyFilters();
    // Retried until the timeout, since the model may fill after applyFilters() returns.
    QTRY_COMPARE(dialog.model().rowCount(), 1);
    QCOMPARE(dialog.model().record(0).tag, QStringLiteral("SN-0"));
    QCOMPARE(dialog.detail()->record()->tag, QStringLiteral("SN-0"));
}

// The kind column holds values of an enum repeated in verdictAtTheTop(); both lists must keep the
// same order.
void tst_certificate::verdictAtTheTop_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("verdict");    // the page's first line under the title
    QTest::addColumn<QStringList>("lines");  // the summary under the table
    enum { AllAsWritten, TwoNotConfirmed, NoReadBack, ReadAll, ReadTwoMissing, Cancelled };
    QTest::newRow("write read back as written")
        << int(AllAsWritten) << "PASS" << QStringList{"Read back: all 50 values as written."};
    // Item 30 (Y5) differs and item 3 (X3) is unconfirmed, leaving 50 - 2 = 48 values as written.
    QTest::newRow("write, X3 not confirmed and Y5 not as written")
        << int(TwoNotConfirmed) << "FAIL the job ended as: items failed"
        << QStringList{"Read back: 48 of 50 values as written.", "Read back, not as written: Y5.",
                       "Not confirmed (not written, or not read back): X3."};
    // Only X7 is refused, so 49 of the 50 writes are acknowledged.
    QTest::newRow("write without read-back")
        << int(NoReadBack) << "FAIL written without read-back: the values are not confirmed"
        << QStringList{"Not read back: the converter acknowledged 49 of 50 writes",
                       "Not written: X7."};
    QTest::newRow("read of all 50")
        << int(ReadAll) << "PASS" << QStringList{"Values read", "Read: all 50 values."};
    QTest::newRow("read, X1 and X2 not read")
        << int(ReadTwoMissing) << "FAIL the job ended as: items failed"
        << QStringList{"Read: 48 of 50 values.", "Not read: X1–X2."};
    // Items 46 to 50 are never attempted; these are Y21 to Y25, leaving 45.
    QTest::newRow("write cancelled after Y20")
        << int(Cancelled) << "FAIL the job ended as: cancelled"
        << QStringList{"Read back: 45 of 50 values as written.",
                       "Not confirmed (not written, or not read back): Y21–Y25."};
}

void tst_certificate::verdictAtTheTop()
{
    QFETCH(int, kind);
    QFETCH(QString, verdict);
    QFETCH(QStringList, lines);
    enum { AllAsWritten, TwoNotConfirmed, NoReadBack, ReadAll, ReadTwoMissing, Cancelled };
    // Only TwoNotConfirmed asks the fixture for a differing item, namely item 30.
    JobRecord r = makeRecord(QStringLiteral("SN-7"), QStringLiteral("COM1"), JobRecord::Outcome::Ok,
                             kTime, kind == TwoNotConfirmed ? 30 : 0);
    r.osUser = QStringLiteral("operator7");
    switch (kind) {
    case TwoNotConfirmed: {
        r.outcome = JobRecord::Outcome::ItemsFailed;
        JobRecord::Item &x3 = r.items.at(2);
        x3.write = JobRecord::Verdict::Unconfirmed;
        x3.read.reset();
        x3.readVerdict = JobRecord::Verdict::NoReply;
        break;
    }
    case NoReadBack:
        r.verified = false;
        for (JobRecord::Item &item : r.items) {
            item.read.reset();
            item.readVerdict = JobRecord::Verdict::NotAttempted;
        }
        // Index 6 is item 7, shown as X7, and it is given a refusal code.
        r.items.at(6).write = JobRecord::Verdict::Refused;
        r.items.at(6).code = QLatin1Char('3');
        break;
    case ReadAll:
    case ReadTwoMissing:
        r.operation = JobRecord::Operation::Read;
        r.verified = false;
        // A read job has no as-found values and nothing expected, so every item counts only by
        // what was read.
        r.asFound.reset();
        for (JobRecord::Item &item : r.items) {
            item.expected.reset();
            item.write = JobRecord::Verdict::NotAttempted;
        }
        if (kind == ReadTwoMissing) {
            r.outcome = JobRecord::Outcome::ItemsFailed;
            // Indices 0 and 1 are X1 and X2, which the page names as one range.
            for (int i : {0, 1}) {
                r.items.at(std::size_t(i)).read.reset();
                r.items.at(std::size_t(i)).readVerdict = JobRecord::Verdict::NoReply;
            }
        }
        break;
    case Cancelled:
        r.outcome = JobRecord::Outcome::Cancelled;
        // Item numbers, so each one is reached at index k - 1.
        for (int k = 46; k <= 50; ++k) {
            JobRecord::Item &item = r.items.at(std::size_t(k - 1));
            item.write = JobRecord::Verdict::NotAttempted;
            item.read.reset();
            item.readVerdict = JobRecord::Verdict::NotAttempted;
        }
        break;
    default:
        break;
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("verdict.pdf"));
    QString error;
    QVERIFY2(Certificate::writePdf(pdf, r, &error), qPrintable(error));
    QVERIFY(pdfHasOnePage(pdf));
    const QString text = pdfText(pdf);
    // Blank rows and spacing are dropped, so row 0 is the title and row 1 the verdict line.
    QStringList rows = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &row : rows)
        row = row.simplified();
    rows.removeAll(QString());
    // The title, then the verdict before anything else.
    QVERIFY2(rows.size() > 2, qPrintable(text));
    QVERIFY2(rows.at(0).startsWith(QLatin1String("Job certificate")), qPrintable(text));
    QCOMPARE(rows.at(1), verdict);
    const QString words = text.simplified();
    for (const QString &line : std::as_const(lines))
        QVERIFY2(words.contains(line), qPrintable(line + QStringLiteral("\n") + text));
    // Nothing claims more than the items show.
    if (kind != AllAsWritten)
        QVERIFY2(!words.contains(QLatin1String("all 50 values as written")), qPrintable(words));
    // Who did it, as recorded, and a blank for who checked it.
    QVERIFY2(words.contains(QLatin1String("Performed by")), qPrintable(words));
    QVERIFY2(words.contains(QLatin1String("Checked by")), qPrintable(words));
    QVERIFY(words.contains(QLatin1String("operator7")));
}

void tst_certificate::unreadableRecordIsNotCertified()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.sqlite"));
    QVERIFY(stored(path).id > 0);
    {
        RecordStore store;
        QVERIFY(store.openSqlite(path));
        QSqlQuery q(store.database());
        // A value the program never writes (a time that is no time; a word it never writes the
        // database itself refuses): the row cannot be read back.
        QVERIFY(q.exec(QStringLiteral("UPDATE records SET recorded_at = 'soon' WHERE id = 2")));
        // The damaged row is still found, flagged unreadable, and keeps its id.
        const std::optional<JobRecord> r = store.find(2);
        QVERIFY(r);
        QVERIFY(r->unreadable);
        QCOMPARE(r->id, qint64(2));
        QString error;
        const QString pdf = dir.filePath(QStringLiteral("unreadable.pdf"));
        // Refused before anything is written: no PDF file is left behind.
        QVERIFY(!Certificate::writePdf(pdf, *r, &error));
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(error, QStringLiteral("Record 2 cannot be read: a stored field does not hold "
                                       "what the program writes."));
        // No value of it to load either.
        QVERIFY(!RecordValues::of(*r).tableToLoad());
        // Its neighbour is read as ever.
        const std::optional<JobRecord> first = store.find(1);
        QVERIFY(first && !first->unreadable);
        QCOMPARE(first->tag, QStringLiteral("SN-0"));
    }
    RecordConfig config;
    config.sqlitePath = path;
    config.spoolPath = dir.filePath(QStringLiteral("spool.sqlite"));
    FakePrompter prompter;
    FakeFileDialogs dialogs;
    FakePrinterSystem printers;
    Services services;
    services.prompter = &prompter;
    services.fileDialogs = &dialogs;
    services.printers = &printers;
    HistoryDialog dialog(config, services);
    QTRY_VERIFY(dialog.detail()->record().has_value());
    // Row 0 is record 2, so the list puts the newest first, damaged or not.
    QCOMPARE(dialog.model().rowCount(), 2);
    // In the list: its number and "unreadable", never the defaults (ok, read).
    const QModelIndex outcome = dialog.model().index(0, HistoryModel::Outcome);
    QCOMPARE(dialog.model().data(outcome).toString(), QStringLiteral("unreadable"));
    // The vertical header carries the record id.
    QCOMPARE(dialog.model().headerData(0, Qt::Vertical).toLongLong(), 2);
    // The operation column stays empty rather than showing a default value.
    QVERIFY(dialog.model().data(dialog.model().index(0, HistoryModel::Operation)).isNull());
    QVERIFY(dialog.detail()->record()->unreadable);
    const auto *header = dialog.detail()->findChild<QLabel *>(QStringLiteral("RecordHeader"));
    QVERIFY(header);
    QVERIFY2(header->text().startsWith(QLatin1String("Record 2 cannot be read")),
             qPrintable(header->text()));
    // Certificate, print and load are all disabled for a record that cannot be read.
    QVERIFY(!dialog.certificateButton()->isEnabled());
    QVERIFY(!dialog.printButton()->isEnabled());
    QVERIFY(!dialog.loadButton()->isEnabled());
}

void tst_certificate::storedByBesidePerformedBy()
{
    // Two logins on one server are told apart: who stored the record, as the database says.
    QTemporaryDir dir;
    // These fields are changed only on the returned copy after storing. writePdf() is given this
    // copy, so the page shows them.
    JobRecord r = stored(dir.filePath(QStringLiteral("records.sqlite")));
    r.osUser = QStringLiteral("root");
    r.serverUser = QStringLiteral("alice");
    r.insertedAt = QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC);
    const QString pdf = dir.filePath(QStringLiteral("stored.pdf"));
    QString error;
    QVERIFY2(Certificate::writePdf(pdf, r, &error), qPrintable(error));
    const QString words = pdfText(pdf).simplified();
    QVERIFY2(words.contains(QStringLiteral("Stored by alice at 2026-12-14 08:00:00 UTC")),
             qPrintable(words));
    // The performer line must come before the line naming who stored the record.
    QVERIFY(words.indexOf(QStringLiteral("Performed by")) <
            words.indexOf(QStringLiteral("Stored by alice")));
}

void tst_certificate::signaturesWhereCheckedByWas_data()
{
    QTest::addColumn<int>("count");            // signatures, alternately approved and rejected
    QTest::addColumn<QStringList>("present");  // on the page and in the window's detail
    QTest::addColumn<QStringList>("absent");   // on the page
    QTest::newRow("none: the blank line to sign on paper")
        << 0 << QStringList{"Checked by", "Date"} << QStringList{"Signatures", "by k_sato"};
    QTest::newRow("one approval") << 1
                                  << QStringList{"Signatures",
                                                 "Approved by k_sato, 2027-01-12 09:14 UTC"}
                                  << QStringList{"Checked by"};
    QTest::newRow("an approval and a rejection with its reason")
        << 2
        << QStringList{"Approved by k_sato, 2027-01-12 09:14 UTC",
                       "Rejected by k_qa2, 2027-01-12 10:14 UTC", "X5 drifted <b>0.4</b>"}
        << QStringList{"Checked by"};
    // Six signatures: the page shows the first two and counts the other four. The third, at 11:14,
    // must not appear.
    QTest::newRow("more than the foot holds")
        << 6
        << QStringList{"Approved by k_sato, 2027-01-12 09:14 UTC",
                       "Rejected by k_qa2, 2027-01-12 10:14 UTC", "more signatures: 4"}
        << QStringList{"Checked by", "2027-01-12 11:14 UTC"};
}

// Builds count signatures bound to the stored record's id and hash, then checks both the PDF and
// the detail view.
void tst_certificate::signaturesWhereCheckedByWas()
{
    QFETCH(int, count);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QTemporaryDir dir;
    JobRecord r = stored(dir.filePath(QStringLiteral("records.sqlite")));
    for (int i = 0; i < count; ++i) {
        RecordSignature s;
        s.id = i + 1;
        s.recordId = r.id;
        s.recordSha256 = r.sha256;
        // Even indices approve and odd ones reject, so i = 1 is the first rejection, signed at
        // 10:14 with its comment.
        const bool approves = i % 2 == 0;
        s.meaning =
            approves ? RecordSignature::Meaning::Approved : RecordSignature::Meaning::Rejected;
        s.signer = approves ? QStringLiteral("k_sato") : QStringLiteral("k_qa2");
        s.comment = approves ? QString() : QStringLiteral("X5 drifted <b>0.4</b>");
        // Seconds and milliseconds are set, but the page is expected to show minutes only.
        s.signedAt = QDateTime(QDate(2027, 1, 12), QTime(9 + i, 14, 3, 120), Qt::UTC);
        r.signatures << s;
    }
    const QString pdf = dir.filePath(QStringLiteral("signed.pdf"));
    QString error;
    QVERIFY2(Certificate::writePdf(pdf, r, &error), qPrintable(error));
    QVERIFY(pdfHasOnePage(pdf));
    const QString words = pdfText(pdf).simplified();
    for (const QString &text : std::as_const(present))
        QVERIFY2(words.contains(text), qPrintable(text + QStringLiteral("\n") + words));
    for (const QString &text : std::as_const(absent))
        QVERIFY2(!words.contains(text), qPrintable(text + QStringLiteral("\n") + words));
    // Who performed it stays beside them.
    QVERIFY(words.contains(QLatin1String("Performed by")));
    // The window's detail shows every one, the comment as typed, never as markup.
    RecordDetailView view;
    view.setRecord(r);
    const QString header = view.header()->text();
    for (const RecordSignature &s : std::as_const(r.signatures))
        QVERIFY2(header.contains(SignatureText::line(s)), qPrintable(header));
    // The comment exists only on rejections, and the first rejection appears only once count
    // exceeds 1.
    QCOMPARE(header.contains(QLatin1String("Comment: X5 drifted <b>0.4</b>")), count > 1);
    // Plain text format makes the <b> in the comment show as typed rather than as bold.
    QCOMPARE(view.header()->textFormat(), Qt::PlainText);
}

// The dialog and view tests build widgets, so a full application is needed.
QTEST_MAIN(tst_certificate)
#include "tst_certificate.moc"

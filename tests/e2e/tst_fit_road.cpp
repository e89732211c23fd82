// From measured data to the converter and back: a tank curve made here, fitted through the
// window's command, downloaded to lnzp-sim, uploaded again.
#include "SimConsole.h"

#include "commands/FitCommand.h"
#include "display/FitDialog.h"
#include "fit/LinearizerFit.h"
#include "fit/MeasuredData.h"
#include "support/FakeFileDialogs.h"
#include "support/ModalDriver.h"
#include "texts/FittedTable.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Volume of a horizontal cylindrical tank against its level, both in %.
QByteArray tankCsv(int samples)
{
    QByteArray csv = "level %;volume %\r\n";
    for (int k = 0; k < samples; ++k) {
        const double h = 100.0 * k / (samples - 1);
        const double c = 1.0 - 2.0 * h / 100.0;
        const double v = (std::acos(c) - c * std::sqrt(1.0 - c * c)) / M_PI * 100.0;
        QByteArray line = QByteArray::number(h, 'f', 2) + ';' + QByteArray::number(v, 'f', 4);
        csv += line.replace('.', ',') + "\r\n";
    }
    return csv;
}

}  // namespace

class tst_fit_road : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tankFittedDownloadedUploaded();
};

void tst_fit_road::tankFittedDownloadedUploaded()
{
    QTemporaryDir dir;
    const QByteArray csv = tankCsv(201);
    const QString path = dir.filePath(QStringLiteral("tank.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(csv), csv.size());
    }
    const LinearizerFit::Result expected = LinearizerFit::fit(MeasuredData::parse(csv).samples);
    QVERIFY(expected.ok());
    const PointTable fitted = FittedTable::of(expected);
    QVERIFY(fitted != PointTable());

    SimConsole c;
    FakeFileDialogs dialogs;
    dialogs.openAnswer = path;
    c.services.fileDialogs = &dialogs;
    QVERIFY2(c.startSim({}), qPrintable(c.sim.errorString()));
    MainDisp &w = c.startWindow();
    QVERIFY(w.session().isOnline());

    // Fit through the window and apply.
    onNextModalOf<FitDialog>([](FitDialog *dialog) { dialog->applyButton()->click(); });
    w.action("mnuFit")->trigger();
    auto *command = w.findChild<FitCommand *>();
    QVERIFY(command);
    QSignalSpy ended(command, &FitCommand::finished);
    QVERIFY(ended.wait(60000));
    QCOMPARE(w.pointTable(), fitted);
    QCOMPARE(w.Label6()->text(), QStringLiteral("tank.csv"));

    // Down to the converter: it holds the 50 values.
    QVERIFY(c.runCommand(false));
    const auto dump = c.sim.dump();
    QVERIFY(dump);
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        QCOMPARE(dump->values.at(std::size_t(k - 1)), fitted.value(k));

    // The display cleared, then read back from the converter: the same 50 values.
    w.Read_data2();
    QCOMPARE(w.pointTable(), PointTable());
    QVERIFY(c.runCommand(true));
    QCOMPARE(w.pointTable(), fitted);
    for (int k = PointTable::kFirstItem; k <= PointTable::kLastItem; ++k)
        QVERIFY(!w.points().isUnconfirmed(k));
}

QTEST_MAIN(tst_fit_road)
#include "tst_fit_road.moc"

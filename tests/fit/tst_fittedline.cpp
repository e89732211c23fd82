// The line through fitted points against the reference's own computation of the deviation.
#include "FitReference.h"
#include "fit/FittedLine.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

using Samples = FitReference::Samples;
using Table = QVector<qint16>;

class tst_fittedline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void at_data();
    void at();
    void worstAgreesWithReference_data();
    void worstAgreesWithReference();
};

void tst_fittedline::at_data()
{
    QTest::addColumn<Table>("inputs");
    QTest::addColumn<Table>("outputs");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("expected");
    // Values are in tenths: knots at 0, 50 and 100 % with outputs of 10, 90 and 100 %.
    const Table x{0, 500, 1000};
    const Table y{100, 900, 1000};
    QTest::newRow("first point") << x << y << 0.0 << 10.0;
    QTest::newRow("inner point") << x << y << 50.0 << 90.0;
    QTest::newRow("last point") << x << y << 100.0 << 100.0;
    QTest::newRow("first segment") << x << y << 25.0 << 50.0;
    QTest::newRow("second segment") << x << y << 75.0 << 95.0;
    // Outside the knots the end segments are extended. The first segment rises 80 over 50, so -10
    // gives 10 - 16 = -6. The last rises 10 over 50, so 110 gives 100 + 2 = 102.
    QTest::newRow("before the first: first segment on") << x << y << -10.0 << -6.0;
    QTest::newRow("after the last: last segment on") << x << y << 110.0 << 102.0;
    // The zero-length segment from 0 to 0 is skipped, leaving the line from (0, 0) to (100, 100),
    // which gives 50 at 50.
    QTest::newRow("repeated input adds no segment")
        << Table{0, 0, 1000} << Table{0, 500, 1000} << 50.0 << 50.0;
}

void tst_fittedline::at()
{
    QFETCH(Table, inputs);
    QFETCH(Table, outputs);
    QFETCH(double, input);
    QFETCH(double, expected);
    QVERIFY(std::abs(FittedLine(inputs, outputs).at(input) - expected) < 1e-9);
}

void tst_fittedline::worstAgreesWithReference_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 7u, 42u, 1234u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void tst_fittedline::worstAgreesWithReference()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    Table inputs;
    Table outputs;
    int x = -100;
    for (int k = 0; k < 25; ++k) {
        // Steps of 1 to 45 tenths keep the 25 inputs strictly rising and within qint16; the
        // largest possible input is -100 + 25 × 45 = 1025.
        x += 1 + int(random.bounded(45));
        inputs << qint16(x);
        outputs << qint16(random.bounded(-100, 1101));
    }
    Samples samples;
    for (int k = 0; k < 500; ++k) {
        // Inputs stay within [first, last), so the reference never returns its infinite value for
        // a sample outside the table.
        const double in = inputs.first() / 10.0 +
                          (inputs.last() - inputs.first()) / 10.0 * random.generateDouble();
        samples.append({in, -10.0 + 120.0 * random.generateDouble()});
    }
    const QVector<double> deviations = FittedLine(inputs, outputs).deviations(samples);
    QCOMPARE(deviations.size(), samples.size());
    const int worst = FittedLine::worstIndex(deviations);
    QVERIFY(worst >= 0);
    const double reference = FitReference::deviation(samples, inputs, outputs);
    // The sign of the deviation at worstIndex is dropped, so only its size has to match the
    // reference.
    QVERIFY2(std::abs(std::abs(deviations.at(worst)) - reference) < 1e-9,
             qPrintable(QStringLiteral("%1 vs %2").arg(deviations.at(worst)).arg(reference)));
}

QTEST_GUILESS_MAIN(tst_fittedline)
#include "tst_fittedline.moc"

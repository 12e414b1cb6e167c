/*
 * Runs the real classifier on a rendered line and on the same line turned by half, and checks that
 * the two are told apart. Each row supplies a text and a font family, covering short, long and
 * Chinese lines.
 */
#include "layout/orientation.h"
#include "recognize/cls_model.h"
#include "real_models.h"
#include "rendered_page.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::testing::pixelFont;
using kelopane::testing::screenLine;
using kelopane::testing::turnedPage;

// The real direction classifier on rendered lines, upright and turned.
class TestRapidOrientationReal : public QObject
{
    Q_OBJECT

private slots:
    void classifierTellsTurnedLines_data();
    void classifierTellsTurnedLines();
};

void TestRapidOrientationReal::classifierTellsTurnedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::newRow("English") << u"Thank you for your order"_s << u"DejaVu Sans"_s;
    QTest::newRow("a long line") << u"Order number 2026-1187 ships on Monday, the parcel follows by noon"_s
                                 << u"DejaVu Serif"_s;
    QTest::newRow("Chinese") << u"感谢您的订购，祝您生活愉快"_s << u"WenQuanYi Micro Hei"_s;
}

void TestRapidOrientationReal::classifierTellsTurnedLines()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    RapidClsModel classifier;
    QString error;
    // QVERIFY2 leaves the test on failure, so classify is not reached without a loaded model, and
    // the loader's message is printed.
    QVERIFY2(classifier.load(kelopane::testing::kRealClsModel, QString(), &error), qPrintable(error));
    const QImage line = screenLine(text, pixelFont(family, 28)).convertToFormat(QImage::Format_ARGB32);
    QList<RapidClsResult> results;
    // Both images go in as one batch, and the results are read by position: 0 is the upright line,
    // 1 the turned one.
    QVERIFY2(classifier.classify({line, turnedPage(line, 2)}, &results, &error), qPrintable(error));
    QCOMPARE(results.size(), 2);
    // Failing to count as turned is not enough for the upright line; its score must also lie on
    // the upright side of one half.
    QVERIFY2(!rapidLineIsTurned(results.at(0)) && results.at(0).turned < 0.5, qPrintable(QString::number(results.at(0).turned)));
    QVERIFY2(rapidLineIsTurned(results.at(1)), qPrintable(QString::number(results.at(1).turned)));
}

QTEST_MAIN(TestRapidOrientationReal)
#include "tst_rapid_orientation_real.moc"

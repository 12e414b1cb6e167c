#include "recognize/line_pieces.h"
#include "recognize/stop_shapes.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecResult;

namespace {

// Letters are blocks 12 columns wide standing on row 40 of a 60-row crop,
// 2 columns apart; the stop follows the last letter, 6 columns wide, its ink
// from row 34 down to stopBottom.
struct DrawnStop
{
    QImage crop;
    RapidRecResult rec;
};

DrawnStop drawWordAndStop(int letters, int stopBottom, int letterTop)
{
    DrawnStop drawn;
    drawn.crop = QImage(20 + 14 * letters + 20, 60, QImage::Format_ARGB32);
    drawn.crop.fill(Qt::white);
    QPainter painter(&drawn.crop);
    int x = 10;
    for (int i = 0; i < letters; ++i, x += 14) {
        painter.fillRect(QRect(x, letterTop, 12, 41 - letterTop), Qt::black);
        drawn.rec.chars.append({u"a"_s, x, x + 11, 0.9});
    }
    painter.fillRect(QRect(x, 34, 6, stopBottom - 33), Qt::black);
    drawn.rec.chars.append({u"."_s, x, x + 5, 0.9});
    drawn.rec.timeSteps = drawn.crop.width();
    for (const auto &c : std::as_const(drawn.rec.chars))
        drawn.rec.text += c.text;
    return drawn;
}

} // namespace

class TestRapidStopShapes : public QObject
{
    Q_OBJECT

private slots:
    void stops_data()
    {
        QTest::addColumn<int>("stopBottom");
        QTest::addColumn<int>("letterTop");
        QTest::addColumn<QString>("expected");
        // Ink 31 rows high from row 10: a tail is 3 or more rows below row 40.
        QTest::newRow("full stop on the baseline") << 40 << 10 << u"aaaa."_s;
        QTest::newRow("full stop a row low") << 41 << 10 << u"aaaa."_s;
        QTest::newRow("comma tail below the baseline") << 48 << 10 << u"aaaa,"_s;
        // Ink 13 rows high from row 28: the tail needs its 3 rows however small the type.
        QTest::newRow("small type, two rows low") << 42 << 28 << u"aaaa."_s;
        QTest::newRow("small type, comma") << 44 << 28 << u"aaaa,"_s;
    }

    void stops()
    {
        QFETCH(int, stopBottom);
        QFETCH(int, letterTop);
        QFETCH(QString, expected);
        DrawnStop drawn = drawWordAndStop(4, stopBottom, letterTop);
        kelopane::ocr_rapid::readRapidCommasFromInk(kelopane::ocr_rapid::rapidLineInk(drawn.crop), &drawn.rec);
        QCOMPARE(drawn.rec.text, expected);
        QCOMPARE(drawn.rec.chars.last().text, expected.right(1));
    }

    // A point between digits is a decimal point, however low its ink.
    void decimalPointStays()
    {
        DrawnStop drawn = drawWordAndStop(4, 48, 10);
        for (qsizetype i = 0; i + 1 < drawn.rec.chars.size(); ++i)
            drawn.rec.chars[i].text = u"1"_s;
        const int after = drawn.rec.chars.last().endStep + 2;
        drawn.rec.chars.append({u"5"_s, after, after + 11, 0.9});
        drawn.rec.text = u"1111.5"_s;
        kelopane::ocr_rapid::readRapidCommasFromInk(kelopane::ocr_rapid::rapidLineInk(drawn.crop), &drawn.rec);
        QCOMPARE(drawn.rec.text, u"1111.5"_s);
    }

    // The ink under a stop beside a g may be the g's descender ("e.g.").
    void stopBesideGStays()
    {
        DrawnStop drawn = drawWordAndStop(4, 48, 10);
        drawn.rec.chars[3].text = u"g"_s;
        drawn.rec.text = u"aaag."_s;
        kelopane::ocr_rapid::readRapidCommasFromInk(kelopane::ocr_rapid::rapidLineInk(drawn.crop), &drawn.rec);
        QCOMPARE(drawn.rec.text, u"aaag."_s);
    }

    // Time steps the characters were not yet moved onto crop columns from say nothing of their ink.
    void stepsOffTheColumnsLeaveItAlone()
    {
        DrawnStop drawn = drawWordAndStop(4, 48, 10);
        drawn.rec.timeSteps = drawn.crop.width() / 4;
        kelopane::ocr_rapid::readRapidCommasFromInk(kelopane::ocr_rapid::rapidLineInk(drawn.crop), &drawn.rec);
        QCOMPARE(drawn.rec.text, u"aaaa."_s);
    }
};

QTEST_MAIN(TestRapidStopShapes)
#include "tst_rapid_stop_shapes.moc"

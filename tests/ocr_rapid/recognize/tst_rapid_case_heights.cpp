/*
 * Draws a line of text as plain blocks of two heights, hands it to readRapidCaseHeights with the
 * reading a recogniser might give, and compares the corrected text. Each data row names the
 * reading, the positions drawn tall and the text expected, so a row can change the ink while the
 * reading stays the same. The word list is empty, which leaves block heights and neighbouring
 * characters to decide.
 */
#include "recognize/case_heights.h"
#include "recognize/line_pieces.h"
#include "recognize/word_list.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecResult;

namespace {

// Characters are blocks 10 columns wide, 4 apart, standing on row 40 of a
// 60-row crop: small letters 20 rows high (the x-height), tall ones 28 (1.4
// x-heights, as capitals and digits are), each read as the string spells it.
// `tall` lists the positions drawn tall.
RapidRecResult drawnLine(const QString &read, const QList<int> &tall, QImage *crop)
{
    *crop = QImage(10 + 14 * int(read.size()), 60, QImage::Format_ARGB32);
    // A QImage made from a size holds uninitialised pixels, so without this fill stray values
    // could count as ink.
    crop->fill(Qt::white);
    QPainter painter(crop);
    RapidRecResult rec;
    for (qsizetype i = 0; i < read.size(); ++i) {
        const int x = 5 + 14 * int(i);
        const int height = tall.contains(int(i)) ? 28 : 20;
        // The bottom row is 40 for both heights: a tall block covers rows 13 to 40, a small one 21
        // to 40.
        painter.fillRect(QRect(x, 41 - height, 10, height), Qt::black);
        rec.chars.append({QString(read.at(i)), x, x + 9, 0.9});
    }
    // One step per crop column, so the steps x to x + 9 are exactly the block's columns; position
    // 4 gives 61 to 70.
    rec.timeSteps = crop->width();
    rec.text = read;
    return rec;
}

} // namespace

class TestRapidCaseHeights : public QObject
{
    Q_OBJECT

private slots:
    void heights_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QList<int>>("tall");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a tall o before a domain's stop is a zero") << u"caseo.de"_s << QList<int>{4} << u"case0.de"_s;
        QTest::newRow("tall o's before an at sign are zeros") << u"secoo@ace"_s << QList<int>{3, 4} << u"sec00@ace"_s;
        QTest::newRow("a tall o beside a digit is a zero") << u"caseo8"_s << QList<int>{4, 5} << u"case08"_s;
        // Same tall o as in "caseo.de", but nothing after it marks a domain, so height alone must
        // not make it a zero.
        QTest::newRow("a tall o in a word of prose stays") << u"caseo"_s << QList<int>{4} << u"caseo"_s;
        QTest::newRow("a tall o before a sentence's stop stays") << u"caseo."_s << QList<int>{4} << u"caseo."_s;
        QTest::newRow("an o at x-height stays") << u"caseo.de"_s << QList<int>{} << u"caseo.de"_s;
        QTest::newRow("a tall o beside a capital is a capital") << u"aceBo.de"_s << QList<int>{3, 4} << u"aceBO.de"_s;
        QTest::newRow("a zero at x-height between small letters is an o") << u"aa0ce"_s << QList<int>{} << u"aaoce"_s;
        QTest::newRow("a zero at x-height ending a word stays") << u"ace0"_s << QList<int>{} << u"ace0"_s;
        QTest::newRow("a tall zero stays") << u"aa0ce"_s << QList<int>{2} << u"aa0ce"_s;
        QTest::newRow("a V at x-height before a version is small") << u"V1.2ace"_s << QList<int>{1, 3} << u"v1.2ace"_s;
        QTest::newRow("a tall V before a version stays") << u"V1.2ace"_s << QList<int>{0, 1, 3} << u"V1.2ace"_s;
        QTest::newRow("a V at x-height before a letter stays") << u"Vace"_s << QList<int>{} << u"Vace"_s;
        QTest::newRow("a C at x-height stays") << u"Cace"_s << QList<int>{} << u"Cace"_s;
        // The o stands before ".de" as in the first row, but fewer small blocks are left to
        // measure it against.
        QTest::newRow("too few small letters tell no x-height") << u"ao.de"_s << QList<int>{1} << u"ao.de"_s;
    }

    void heights()
    {
        QFETCH(QString, read);
        QFETCH(QList<int>, tall);
        QFETCH(QString, expected);
        QImage crop;
        RapidRecResult rec = drawnLine(read, tall, &crop);
        // The word list, which holds none of these words, has its own tests.
        const kelopane::ocr_rapid::RapidWordList noWords;
        kelopane::ocr_rapid::readRapidCaseHeights(kelopane::ocr_rapid::rapidLineInk(crop), noWords, &rec);
        QCOMPARE(rec.text, expected);
    }
};

QTEST_MAIN(TestRapidCaseHeights)
#include "tst_rapid_case_heights.moc"

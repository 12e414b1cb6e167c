#include "recognize/ink_spaces.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::insertRapidInkSpaces;
using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

namespace {

// Glyph width in ink columns of every drawn character, and the blank margin
// on both sides of a drawn line.
constexpr int kGlyphWidth = 6;
constexpr int kMargin = 8;

struct DrawnLine
{
    QList<bool> ink;
    RapidRecResult rec;
};

// A line of characters, each kGlyphWidth columns of ink, with gaps[i] blank
// columns after character i (a negative gap overlaps, as kerned letters do).
// The recogniser's result has one time step per column, each character on
// the middle column of its ink; a blank in the text is a character the
// recogniser read as a space, drawn as no ink of its own.
DrawnLine drawLine(const QString &text, const QList<int> &gaps)
{
    DrawnLine line;
    QList<std::pair<int, int>> spans;
    int x = kMargin;
    for (qsizetype i = 0; i < text.size(); ++i) {
        spans.append({x, x + kGlyphWidth});
        x += kGlyphWidth + gaps.value(i, 1);
    }
    const int width = x + kMargin;
    line.ink = QList<bool>(width, false);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto [left, right] = spans.at(i);
        if (text.at(i).isSpace())
            continue;
        for (int c = left; c < right; ++c)
            line.ink[c] = true;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int middle = (spans.at(i).first + spans.at(i).second) / 2;
        line.rec.chars.append({QString(text.at(i)), middle, middle, 0.9});
    }
    line.rec.text = text;
    line.rec.confidence = 0.9;
    line.rec.timeSteps = width;
    return line;
}

// Gap list: `letter` blank columns after every character, `wide` after those at the given places.
QList<int> gapsOf(qsizetype count, int letter, const QList<std::pair<qsizetype, int>> &wide = {})
{
    QList<int> gaps(count, letter);
    for (const auto &[at, gap] : wide)
        gaps[at] = gap;
    return gaps;
}

QString textOf(const RapidRecResult &rec)
{
    QString text;
    for (const RapidRecChar &c : rec.chars)
        text += c.text;
    return text;
}

} // namespace

class TestRapidInkSpaces : public QObject
{
    Q_OBJECT

private slots:
    void spacesFromInk_data();
    void spacesFromInk();
    void spaceSitsBetweenItsLetters();
    void lateRepeatedLetterStaysInItsWord();
    void drawnCropSplitsAtTheWordSpace();
    void degenerateInputIsLeftAlone();
};

void TestRapidInkSpaces::spacesFromInk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("gaps");
    QTest::addColumn<int>("inkHeight");
    QTest::addColumn<QString>("expected");

    // Ink 16 rows high: a word space is 5 or more blank columns.
    QTest::newRow("wide gap between two names splits") << u"PeterParker"_s << gapsOf(11, 1, {{4, 6}}) << 16
                                                       << u"Peter Parker"_s;
    QTest::newRow("digits run into a word split") << u"4835invoice"_s << gapsOf(11, 1, {{3, 7}}) << 16
                                                  << u"4835 invoice"_s;
    QTest::newRow("several missing spaces on one line")
        << u"understandalltherules"_s << gapsOf(21, 2, {{9, 11}, {12, 12}}) << 31 << u"understand all therules"_s;
    QTest::newRow("letter gaps stay") << u"window"_s << gapsOf(6, 2) << 16 << u"window"_s;
    QTest::newRow("kerned letters stay") << u"AVAToday"_s << gapsOf(8, -1) << 16 << u"AVAToday"_s;
    QTest::newRow("gap just under a word space stays") << u"rolling"_s << gapsOf(7, 1, {{2, 4}}) << 16
                                                       << u"rolling"_s;
    QTest::newRow("widely tracked word stays whole") << u"China"_s << gapsOf(5, 5, {{0, 8}}) << 16 << u"China"_s;
    QTest::newRow("widely tracked words split at a clearly wider gap")
        << u"onChina"_s << gapsOf(7, 4, {{1, 14}}) << 16 << u"on China"_s;
    QTest::newRow("monospaced word stays whole") << u"Courier"_s << gapsOf(7, 9) << 39 << u"Courier"_s;
    QTest::newRow("a space the recogniser read is not doubled") << u"Peter Parker"_s << gapsOf(12, 1, {{4, 3}, {5, 3}})
                                                                << 16 << u"Peter Parker"_s;
    QTest::newRow("no space between CJK characters") << u"中文字"_s << gapsOf(3, 10) << 16 << u"中文字"_s;
    QTest::newRow("no space between CJK and Latin") << u"中a文"_s << gapsOf(3, 10) << 16 << u"中a文"_s;
    QTest::newRow("punctuation is left to the line joining") << u"end.The"_s << gapsOf(7, 1, {{2, 8}, {3, 8}}) << 16
                                                            << u"end.The"_s;
}

void TestRapidInkSpaces::spacesFromInk()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, gaps);
    QFETCH(int, inkHeight);
    QFETCH(QString, expected);

    DrawnLine line = drawLine(text, gaps);
    insertRapidInkSpaces(line.ink, inkHeight, &line.rec);
    QCOMPARE(textOf(line.rec), expected);
    QCOMPARE(line.rec.text, expected);
    QCOMPARE(line.rec.confidence, 0.9);
}

void TestRapidInkSpaces::spaceSitsBetweenItsLetters()
{
    DrawnLine line = drawLine(u"abcdef"_s, gapsOf(6, 1, {{2, 8}}));
    const RapidRecChar c = line.rec.chars.at(2);
    const RapidRecChar d = line.rec.chars.at(3);
    insertRapidInkSpaces(line.ink, 16, &line.rec);
    QCOMPARE(line.rec.chars.size(), 7);
    const RapidRecChar &space = line.rec.chars.at(3);
    QCOMPARE(space.text, u" "_s);
    QVERIFY(space.startStep >= c.endStep && space.endStep < d.startStep);
    QCOMPARE(line.rec.timeSteps, line.ink.size());
}

// CTC puts a blank step between two equal letters, and the second l of
// "install" can land past the word space, right before the space it read.
void TestRapidInkSpaces::lateRepeatedLetterStaysInItsWord()
{
    DrawnLine line = drawLine(u"install4698"_s, gapsOf(11, 1, {{6, 8}}));
    const RapidRecChar four = line.rec.chars.at(7);
    RapidRecChar &secondL = line.rec.chars[6];
    secondL.startStep = secondL.endStep = four.startStep - 3;
    line.rec.chars.insert(7, {u" "_s, four.startStep - 2, four.startStep - 2, 0.9});
    insertRapidInkSpaces(line.ink, 16, &line.rec);
    QCOMPARE(textOf(line.rec), u"install 4698"_s);
}

// The crop path measures ink as drawn: dark text on light ground, a word
// space of a third of the text height.
void TestRapidInkSpaces::drawnCropSplitsAtTheWordSpace()
{
    QImage crop(120, 32, QImage::Format_ARGB32);
    crop.fill(Qt::white);
    {
        QPainter painter(&crop);
        painter.fillRect(QRect(10, 8, 40, 16), Qt::black);
        painter.fillRect(QRect(57, 8, 50, 16), Qt::black);
    }
    RapidRecResult rec;
    rec.timeSteps = 30;
    // One time step per 4 columns: "ab" on the first block, "cd" on the second.
    rec.chars = {{u"a"_s, 4, 4, 1.0}, {u"b"_s, 10, 10, 1.0}, {u"c"_s, 16, 16, 1.0}, {u"d"_s, 24, 24, 1.0}};
    rec.text = u"abcd"_s;
    insertRapidInkSpaces(crop, &rec);
    QCOMPARE(rec.text, u"ab cd"_s);
}

void TestRapidInkSpaces::degenerateInputIsLeftAlone()
{
    DrawnLine line = drawLine(u"ab"_s, gapsOf(2, 9));
    RapidRecResult noSteps = line.rec;
    noSteps.timeSteps = 0;
    insertRapidInkSpaces(line.ink, 16, &noSteps);
    QCOMPARE(noSteps.chars.size(), 2);
    RapidRecResult noInk = line.rec;
    insertRapidInkSpaces(QList<bool>(), 16, &noInk);
    QCOMPARE(noInk.chars.size(), 2);
    insertRapidInkSpaces(QImage(), &noInk);
    QCOMPARE(noInk.chars.size(), 2);
}

QTEST_MAIN(TestRapidInkSpaces)
#include "tst_rapid_ink_spaces.moc"

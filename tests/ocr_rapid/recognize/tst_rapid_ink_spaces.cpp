#include "recognize/ink_boxes.h"
#include "recognize/ink_spaces.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::fitRapidCharsToInk;
using kelopane::ocr_rapid::insertRapidInkSpaces;
using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

namespace {

// Glyph width in ink columns of every drawn character, and the blank margin
// on both sides of a drawn line.
constexpr int kGlyphWidth = 6;
constexpr int kMargin = 8;

// The ink columns of a picture of them, '#' for a column with ink.
QList<bool> inkColumns(const QString &picture)
{
    QList<bool> columns;
    for (const QChar c : picture)
        columns.append(c == u'#');
    return columns;
}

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
    void drawnCropSplitsAtTheWordSpace_data();
    void drawnCropSplitsAtTheWordSpace();
    void degenerateInputIsLeftAlone();
    void charsFitTheirInk_data();
    void charsFitTheirInk();
    void marksOnTheirInk_data();
    void marksOnTheirInk();
    void blanksJudgedOnTheLine_data();
    void blanksJudgedOnTheLine();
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
    QTest::newRow("a word gap after a stop takes a space") << u"end.The"_s << gapsOf(7, 1, {{3, 8}}) << 16
                                                          << u"end. The"_s;
    QTest::newRow("word gaps around a dash take spaces") << u"ab-cd"_s << gapsOf(5, 1, {{1, 8}, {2, 8}}) << 16
                                                        << u"ab - cd"_s;
    QTest::newRow("other punctuation is left to the line joining") << u"end,The"_s << gapsOf(7, 1, {{3, 8}}) << 16
                                                                  << u"end,The"_s;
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

void TestRapidInkSpaces::drawnCropSplitsAtTheWordSpace_data()
{
    QTest::addColumn<QList<QRect>>("ink");

    const QRect firstWord(10, 8, 40, 16);
    const QRect secondWord(57, 8, 50, 16);
    QTest::newRow("blocks of ink") << QList{firstWord, secondWord};
    // As the J of "29.40 January" hooks under the space before it.
    QTest::newRow("a descender under the space") << QList{firstWord, secondWord, QRect(48, 24, 14, 4)};
}

// The crop path measures ink as drawn: dark text on light ground, a word
// space of a third of the text height.
void TestRapidInkSpaces::drawnCropSplitsAtTheWordSpace()
{
    QFETCH(QList<QRect>, ink);

    QImage crop(120, 32, QImage::Format_ARGB32);
    crop.fill(Qt::white);
    {
        QPainter painter(&crop);
        for (const QRect &r : std::as_const(ink))
            painter.fillRect(r, Qt::black);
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

// A line drawn as a pattern of columns, '#' for ink; each character of the
// text on the time step given for it, stepWidth columns a step. The expected
// columns of each character, "first-last", after the fit.
void TestRapidInkSpaces::charsFitTheirInk_data()
{
    QTest::addColumn<QString>("ink");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("stepWidth");
    QTest::addColumn<int>("inkHeight");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("colon read late in the space takes its own ink")
        << u"..####.#...####.."_s << u"ab:cd"_s << QList<int>{3, 4, 9, 12, 14} << 1 << 6
        << QStringList{u"2-3"_s, u"4-5"_s, u"7-7"_s, u"11-12"_s, u"13-14"_s};
    QTest::newRow("comma read early over its word still ends at the space")
        << u"..####.#...####.."_s << u"ab,cd"_s << QList<int>{2, 3, 5, 12, 14} << 1 << 6
        << QStringList{u"2-2"_s, u"3-3"_s, u"4-7"_s, u"11-12"_s, u"13-14"_s};
    QTest::newRow("comma read late at the line's end takes its own ink")
        << u"..####.#......"_s << u"ab,"_s << QList<int>{3, 4, 11} << 1 << 6
        << QStringList{u"2-3"_s, u"4-5"_s, u"7-7"_s};
    QTest::newRow("coarse steps become crop columns")
        << u"....########........########...."_s << u"ab cd"_s << QList<int>{1, 2, 4, 5, 6} << 4 << 8
        << QStringList{u"4-7"_s, u"8-11"_s, u"16-19"_s, u"20-23"_s, u"24-27"_s};
    QTest::newRow("ends reach no farther than the ink height")
        << u"#.........####..........#"_s << u"ab"_s << QList<int>{11, 12} << 1 << 3
        << QStringList{u"10-11"_s, u"12-13"_s};
    QTest::newRow("a character without ink keeps its steps")
        << u"..##............##.."_s << u"a.b"_s << QList<int>{2, 9, 17} << 1 << 2
        << QStringList{u"2-3"_s, u"9-9"_s, u"16-17"_s};
}

void TestRapidInkSpaces::charsFitTheirInk()
{
    QFETCH(QString, ink);
    QFETCH(QString, text);
    QFETCH(QList<int>, steps);
    QFETCH(int, stepWidth);
    QFETCH(int, inkHeight);
    QFETCH(QStringList, expected);

    const QList<bool> columns = inkColumns(ink);
    RapidRecResult rec;
    rec.timeSteps = int(columns.size()) / stepWidth;
    for (qsizetype i = 0; i < text.size(); ++i)
        rec.chars.append({QString(text.at(i)), steps.at(i), steps.at(i), 0.9});
    rec.text = text;
    fitRapidCharsToInk(columns, inkHeight, &rec);
    QCOMPARE(rec.timeSteps, int(columns.size()));
    QStringList fitted;
    for (const RapidRecChar &c : std::as_const(rec.chars))
        fitted.append(u"%1-%2"_s.arg(c.startStep).arg(c.endStep));
    QCOMPARE(fitted, expected);
    QCOMPARE(textOf(rec), text);
}

// Monospaced cells of 8 columns: a letter's ink fills 6, a stop's 2 in the
// middle, so two stops stand 6 columns apart, more than a proportional word
// gap of this line, yet one cell as any two letters; a blank is an empty cell.
QString monospacedCells(const QString &layout)
{
    QString ink = u".."_s;
    for (const QChar c : layout)
        ink += c == u' ' ? u"........"_s : c == u'.' ? u"...##..."_s : u".######."_s;
    return ink + u".."_s;
}

// The line's pattern of ink columns ('#'), each character of the text on the
// one time step given for it, a step a column: the characters are first
// fitted to their ink, then the gaps between them decide the spaces.
void TestRapidInkSpaces::marksOnTheirInk_data()
{
    QTest::addColumn<QString>("ink");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("inkHeight");
    QTest::addColumn<QString>("expected");

    // Letters 3 columns with 1 between, marks 1 column with 2 beside them: a
    // word gap of this line is 3 columns or more.
    QTest::newRow("the marks of a URL stay in its word")
        << u"..###.###..#..#..###.###.."_s << u"ab:/cd"_s << QList<int>{3, 7, 11, 14, 18, 22} << 10 << u"ab:/cd"_s;
    QTest::newRow("a stop before a word gap takes the space")
        << u"..###.###..#.......###.###.."_s << u"ab.cd"_s << QList<int>{3, 7, 11, 20, 24} << 10 << u"ab. cd"_s;
    QTest::newRow("a stop read late in the word gap takes the space after its ink")
        << u"..###.###..#.......###.###.."_s << u"ab.cd"_s << QList<int>{3, 7, 13, 20, 24} << 10 << u"ab. cd"_s;
    // An l is 1 column: the second of two, read late in the word gap, leaves
    // the ink of both to the first.
    QTest::newRow("a late second letter of two stays in its word")
        << u"..###.#.#......###.###.."_s << u"allcd"_s << QList<int>{3, 6, 14, 16, 20} << 10 << u"all cd"_s;
    QTest::newRow("a late second letter of two over the next one's ink stays in its word")
        << u"..###.#.#......###.###.."_s << u"allcd"_s << QList<int>{3, 6, 15, 16, 20} << 10 << u"all cd"_s;
    QTest::newRow("a letter dropped before two equal letters leaves the space")
        << u"..###.#.#......#.###.."_s << u"allc"_s << QList<int>{3, 6, 15, 18} << 10 << u"al lc"_s;
    QTest::newRow("two equal letters a word gap apart part between them")
        << u"..###.#......#.###.."_s << u"allc"_s << QList<int>{3, 6, 13, 16} << 10 << u"al lc"_s;
    // The two hyphens of an option, 4 columns apart in their cells.
    QTest::newRow("two equal marks side by side stay one mark")
        << u"..###.###.#....#.###.###.."_s << u"ab--cd"_s << QList<int>{3, 7, 10, 15, 18, 22} << 10 << u"ab--cd"_s;
    QTest::newRow("two unequal marks a word gap apart part")
        << u"..###.###.#....#.###.###.."_s << u"ab-/cd"_s << QList<int>{3, 7, 10, 15, 18, 22} << 10 << u"ab- /cd"_s;
    // Digits 4 columns in cells of 5, the 1 only 2 with wide bearings.
    QTest::newRow("a tabular 1 keeps its number whole")
        << u"..####.####..##...####.####.####.."_s << u"201023"_s << QList<int>{3, 8, 13, 19, 24, 29} << 10
        << u"201023"_s;
    QTest::newRow("numbers part at a word gap")
        << u"..####.####......####.####.."_s << u"2023"_s << QList<int>{3, 8, 18, 23} << 10 << u"20 23"_s;
    QTest::newRow("monospaced stops stay in their cells")
        << monospacedCells(u"abcd..ef"_s) << u"abcd..ef"_s << QList<int>{5, 13, 21, 29, 37, 45, 53, 61} << 12
        << u"abcd..ef"_s;
    QTest::newRow("monospaced words part at an empty cell")
        << monospacedCells(u"abcd ef"_s) << u"abcdef"_s << QList<int>{5, 13, 21, 29, 45, 53} << 12 << u"abcd ef"_s;
}

void TestRapidInkSpaces::marksOnTheirInk()
{
    QFETCH(QString, ink);
    QFETCH(QString, text);
    QFETCH(QList<int>, steps);
    QFETCH(int, inkHeight);
    QFETCH(QString, expected);

    const QList<bool> columns = inkColumns(ink);
    RapidRecResult rec;
    rec.timeSteps = int(columns.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        rec.chars.append({QString(text.at(i)), steps.at(i), steps.at(i), 0.9});
    rec.text = text;
    fitRapidCharsToInk(columns, inkHeight, &rec);
    insertRapidInkSpaces(columns, inkHeight, &rec);
    QCOMPARE(rec.text, expected);
}

// As marksOnTheirInk, a ' ' in the text a space the recogniser read and a
// '_' one a cut between two pieces of a long line put in.
void TestRapidInkSpaces::blanksJudgedOnTheLine_data()
{
    QTest::addColumn<QString>("ink");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("inkHeight");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a cut in a stop's cell is no space")
        << monospacedCells(u"abcd..ef"_s) << u"abcd._.ef"_s << QList<int>{5, 13, 21, 29, 37, 41, 45, 53, 61} << 12
        << u"abcd..ef"_s;
    QTest::newRow("a cut at a word gap keeps its space")
        << u"..###.###.......###.###.."_s << u"ab_cd"_s << QList<int>{3, 7, 12, 17, 21} << 10 << u"ab cd"_s;
    // Letters 3 blank columns apart: a gap the recogniser left unread would
    // need 8 columns, a cut's gap the 3 of a third of the ink height.
    QTest::newRow("a cut at a narrow word gap of loose letters keeps its space")
        << u"..###...###.......###...###.."_s << u"ab_cd"_s << QList<int>{3, 9, 14, 19, 25} << 10 << u"ab cd"_s;
    QTest::newRow("a space read between marks one cell apart goes")
        << monospacedCells(u"abcd..ef"_s) << u"abcd. .ef"_s << QList<int>{5, 13, 21, 29, 37, 41, 45, 53, 61} << 12
        << u"abcd..ef"_s;
    // A stop's ink 1 column, with the bearings of its advance beside it.
    QTest::newRow("a space read in a stop's bearings goes")
        << u"..###.###..#..###.###.."_s << u"ab .cd"_s << QList<int>{3, 7, 9, 11, 15, 19} << 10 << u"ab.cd"_s;
    QTest::newRow("a space read before a stop set close to what follows stays")
        << u"..###.###......#.###.###.."_s << u"ab .cd"_s << QList<int>{3, 7, 12, 15, 18, 22} << 10 << u"ab .cd"_s;
    QTest::newRow("a space read after a comma grouping digits goes")
        << u"..###.###..#..###.###.."_s << u"12, 34"_s << QList<int>{3, 7, 11, 13, 15, 19} << 10 << u"12,34"_s;
    QTest::newRow("a space read after a comma between listed numbers stays")
        << u"..###..#.......###.."_s << u"1, 2"_s << QList<int>{3, 7, 11, 16} << 10 << u"1, 2"_s;
    QTest::newRow("equal gaps beside a stop hold no space")
        << u"..###.###....#....###.###.."_s << u"ab.cd"_s << QList<int>{3, 7, 13, 19, 23} << 10 << u"ab.cd"_s;
    QTest::newRow("a space read between letters one cell apart stays")
        << monospacedCells(u"abcdef"_s) << u"abc def"_s << QList<int>{5, 13, 21, 25, 29, 37, 45} << 12
        << u"abc def"_s;
    QTest::newRow("a space read in an empty cell stays")
        << monospacedCells(u"abcd ef"_s) << u"abcd ef"_s << QList<int>{5, 13, 21, 29, 37, 45, 53} << 12
        << u"abcd ef"_s;
}

void TestRapidInkSpaces::blanksJudgedOnTheLine()
{
    QFETCH(QString, ink);
    QFETCH(QString, text);
    QFETCH(QList<int>, steps);
    QFETCH(int, inkHeight);
    QFETCH(QString, expected);

    const QList<bool> columns = inkColumns(ink);
    RapidRecResult rec;
    rec.timeSteps = int(columns.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool cut = text.at(i) == u'_';
        rec.chars.append({cut ? u" "_s : QString(text.at(i)), steps.at(i), steps.at(i), 0.9, {}, 0.0, cut});
    }
    rec.text = QString(text).replace(u'_', u' ');
    fitRapidCharsToInk(columns, inkHeight, &rec);
    insertRapidInkSpaces(columns, inkHeight, &rec);
    QCOMPARE(rec.text, expected);
}

QTEST_MAIN(TestRapidInkSpaces)
#include "tst_rapid_ink_spaces.moc"

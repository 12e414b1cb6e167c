/*
 * Checks the host's joining of OCR tokens into lines and paragraphs, its option parsing, its
 * ordered parallel loop and its escaping of control characters, all on made-up input. Qt Test
 * calls a slot ending in _data first to fill a table, then runs the slot of the same name once per
 * row, where QFETCH reads the columns by name and type, so both slots must agree on them. Token
 * input takes three forms: boxes written out, strings packed as text and position that the test
 * slot unpacks, and source lines that laidOutLines turns into boxes with a monospaced or a
 * proportional advance.
 */
#include "host_options.h"
#include "image_batch.h"
#include "host_output.h"
#include "ocr_lines.h"
#include "ocr_paragraphs.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

using kelopane::plugin::OcrToken;

namespace {

// Source lines laid out as the plugin gives them: a run of letters, digits
// and underscores is one token and any other mark one of its own, each box
// on its ink, a pixel in from the edges of its characters' advances. The
// lines stand 28 pixels apart, 20 high; blank lines keep their place.
QList<OcrToken> laidOutLines(const QStringList &lines, const std::function<double(QChar)> &advance)
{
    QList<OcrToken> tokens;
    // The line index becomes the token's line number, so a blank line yields no token but still
    // leaves its number and its 28 pixels unused.
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        double x = 0.0;
        int word = 0;
        for (qsizetype i = 0; i < line.size();) {
            const auto joins = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
            qsizetype end = i + 1;
            // A first character that is a mark stops this at once, so "**" gives two tokens while
            // "total_2" gives one.
            while (joins(line.at(i)) && end < line.size() && joins(line.at(end)))
                ++end;
            double width = 0.0;
            for (qsizetype k = i; k < end; ++k)
                width += advance(line.at(k));
            // A space makes no token and takes no word number, but its advance still moves x. With
            // 8-pixel cells, "    scale" starts at x = 32, so its box runs from 33 to 71: five
            // cells of 40 pixels less one at either end.
            if (!line.at(i).isSpace())
                tokens.append({line.mid(i, end - i), QRectF(x + 1.0, 28.0 * n, width - 2.0, 20.0), int(n), word++, 1});
            x += width;
            i = end;
        }
    }
    return tokens;
}

double monospacedAdvance(QChar)
{
    return 8.0;
}

// Advances of a proportional sans at about 14 px.
double proportionalAdvance(QChar c)
{
    // The first matching set wins, so the order matters for the fallback: a capital other than M
    // and W gets 9, and whatever is left, digits and operators included, gets 7.5. The uneven
    // widths are what keep the boxes off a common grid.
    if (u"il.,:;'!|"_s.contains(c))
        return 3.5;
    if (u"frtj()[] "_s.contains(c))
        return 4.5;
    if (u"mwMW"_s.contains(c))
        return 12.0;
    return c.isUpper() ? 9.0 : 7.5;
}

} // namespace

class HostUnitsTest : public QObject
{
    Q_OBJECT

private slots:
    void lineSegments_data()
    {
        QTest::addColumn<QList<OcrToken>>("tokens");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("texts");
        // No tokens must give an empty list rather than one empty segment.
        QTest::newRow("nothing") << QList<OcrToken>{} << QList<int>{} << QStringList{};
        // The gap is 60 - 50 = 10 pixels, half the line height.
        QTest::newRow("words with a gap") << QList<OcrToken>{{u"Hello"_s, QRectF(0, 0, 50, 20), 0, 0, 1},
                                                             {u"world"_s, QRectF(60, 0, 50, 20), 0, 1, 1}}
                                          << QList<int>{0} << QStringList{u"Hello world"_s};
        QTest::newRow("punctuation close to its word") << QList<OcrToken>{{u"kelo"_s, QRectF(0, 0, 35, 26), 0, 0, 1},
                                                                          {u"-"_s, QRectF(39, 0, 4, 26), 0, 1, 1},
                                                                          {u"pane"_s, QRectF(45, 0, 43, 26), 0, 2, 1},
                                                                          {u"."_s, QRectF(90, 0, 4, 26), 0, 3, 1},
                                                                          {u"Next"_s, QRectF(122, 0, 40, 26), 0, 4, 1}}
                                                       << QList<int>{0} << QStringList{u"kelo-pane. Next"_s};
        QTest::newRow("touching tokens") << QList<OcrToken>{{u"你"_s, QRectF(0, 0, 20, 20), 0, 0, 1},
                                                            {u"好"_s, QRectF(20, 0, 20, 20), 0, 1, 1},
                                                            {u"！"_s, QRectF(41, 0, 20, 20), 0, 2, 1}}
                                         << QList<int>{0} << QStringList{u"你好！"_s};
        // The tokens come out of order and number 1 is absent: the segments must be sorted by line
        // number, keep that number as their id and leave no empty entry for the gap.
        QTest::newRow("lines by number") << QList<OcrToken>{{u"b"_s, QRectF(0, 30, 10, 20), 2, 0, 1},
                                                            {u"a"_s, QRectF(0, 0, 10, 20), 0, 0, 1},
                                                            {u"c"_s, QRectF(40, 30, 10, 20), 2, 1, 1}}
                                         << QList<int>{0, 2} << QStringList{u"a"_s, u"b c"_s};
        // Lines of turned text run down, up or right to left; gaps are measured along them.
        QTest::newRow("line running down") << QList<OcrToken>{{u"kelo"_s, QRectF(0, 0, 26, 35), 0, 0, 1},
                                                              {u"-"_s, QRectF(0, 39, 26, 4), 0, 1, 1},
                                                              {u"pane"_s, QRectF(0, 45, 26, 43), 0, 2, 1},
                                                              {u"Next"_s, QRectF(0, 110, 26, 40), 0, 3, 1}}
                                           << QList<int>{0} << QStringList{u"kelo-pane Next"_s};
        // The first word has the larger y. Reading goes upwards, from the top of "Hello" at 60 to
        // the bottom of "world" at 50, so the gap is again 10.
        QTest::newRow("line running up") << QList<OcrToken>{{u"Hello"_s, QRectF(0, 60, 20, 50), 0, 0, 1},
                                                            {u"world"_s, QRectF(0, 0, 20, 50), 0, 1, 1}}
                                         << QList<int>{0} << QStringList{u"Hello world"_s};
        // Here the gap lies between the right edge of "Hi" at 10 and the left edge of its
        // predecessor at 20; the two CJK boxes touch at 40 and take no space.
        QTest::newRow("line running right to left") << QList<OcrToken>{{u"你"_s, QRectF(40, 0, 20, 20), 0, 0, 1},
                                                                       {u"好"_s, QRectF(20, 0, 20, 20), 0, 1, 1},
                                                                       {u"Hi"_s, QRectF(0, 0, 10, 20), 0, 2, 1}}
                                                    << QList<int>{0} << QStringList{u"你好 Hi"_s};
    }

    void lineSegments()
    {
        QFETCH(QList<OcrToken>, tokens);
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, texts);
        const auto segments = kelopane::host::ocrLineSegments(tokens);
        // QCOMPARE leaves the slot on a mismatch, so the loop below never indexes past the end of
        // the expected lists.
        QCOMPARE(segments.size(), ids.size());
        for (qsizetype i = 0; i < segments.size(); ++i) {
            QCOMPARE(segments.at(i).id, ids.at(i));
            QCOMPARE(segments.at(i).text, texts.at(i));
        }
    }

    // One line of tokens as the plugin gives them: each "text@left+width"
    // in a 20-pixel-high line of 8-pixel characters, boxes on the ink of
    // their characters.
    void joinTokens_data()
    {
        QTest::addColumn<QStringList>("placed");
        QTest::addColumn<QString>("text");
        // The rows pit equal or similar gaps against different neighbours. A gap is the next left
        // edge minus the previous left plus width, so "Hello@0+40" and "world@42+40" lie 2 pixels
        // apart. The expected text shows that width alone does not decide: the characters on both
        // sides count too.
        const auto row = [](const char *name, const QStringList &placed, const QString &text) {
            QTest::newRow(name) << placed << text;
        };
        row("word space however narrow", {u"Hello@0+40"_s, u"world@42+40"_s}, u"Hello world"_s);
        // Gaps of 2 around the point stay closed; the 10 from 18 to 28 becomes a space.
        row("decimal point", {u"4@0+6"_s, u".@8+2"_s, u"2@12+6"_s, u"mm@28+16"_s}, u"4.2 mm"_s);
        row("decimal point of large type", {u"open@0+64"_s, u"95@72+28"_s, u".@102+4"_s, u"32@109+28"_s},
            u"open 95.32"_s);
        // After the comma the gap is 70 - 59 = 11, hence a list. In the next row but one below,
        // the comma ends at 19 and the digits start at 22, and those 3 pixels keep the number
        // whole.
        row("list of numbers", {u"pages@0+40"_s, u"1@48+6"_s, u",@56+3"_s, u"2@70+6"_s}, u"pages 1, 2"_s);
        row("thousands in monospaced cells", {u"$9@0+14"_s, u",@17+2"_s, u"765.76@22+40"_s}, u"$9,765.76"_s);
        // The colon ends at 51 and "50" starts at 56: 5 pixels are a space here, while the 2
        // pixels after the colon in the time of day are none.
        row("narrow space after a colon", {u"update@0+48"_s, u":@49+2"_s, u"50@56+16"_s, u"table@76+40"_s},
            u"update: 50 table"_s);
        row("time of day", {u"at@0+16"_s, u"12@24+16"_s, u":@41+2"_s, u"30@45+16"_s}, u"at 12:30"_s);
        row("that is", {u"(@0+3"_s, u"i@4+3"_s, u".@8+2"_s, u"e@12+6"_s, u".@19+2"_s, u",@22+2"_s, u"APIs@30+32"_s},
            u"(i.e., APIs"_s);
        row("sentence after a reference", {u"[@0+3"_s, u"2@6+6"_s, u"]@14+3"_s, u".@19+2"_s, u"5G@26+16"_s},
            u"[2]. 5G"_s);
        // The dash has 1 pixel on either side and joins both words, unlike the two plain words 2
        // pixels apart in the first row, which are kept separate.
        row("dash set close", {u"Abstract@0+64"_s, u"—@65+14"_s, u"Fifth@80+40"_s}, u"Abstract—Fifth"_s);
        row("name with underscores", {u"WINDOW@0+48"_s, u"_@49+7"_s, u"UPDATE@57+48"_s, u"frame@123+40"_s},
            u"WINDOW_UPDATE frame"_s);
        row("abbreviation", {u"U@0+7"_s, u".@9+2"_s, u"S@13+7"_s, u".@22+2"_s, u"army@34+32"_s}, u"U.S. army"_s);
        // The text itself holds an "@", as in "@@96+8", which is why joinTokens splits at the last
        // one.
        row("address", {u"peter@0+40"_s, u".@41+2"_s, u"parker@46+48"_s, u"@@96+8"_s, u"test@106+32"_s,
                        u".@139+2"_s, u"com@144+24"_s},
            u"peter.parker@test.com"_s);
        // The sign ends at 38 and the name starts at 46, yet the 8 pixels add no space: the wide
        // 16 before the sign bind it to what follows.
        row("handle after a word", {u"by@0+16"_s, u"@@32+6"_s, u"tisfeng@46+56"_s}, u"by @tisfeng"_s);
        row("number after a word", {u"in@0+16"_s, u"#@22+8"_s, u"874@31+24"_s}, u"in #874"_s);
        // A "$" that opens the line and stands 10 pixels off is a prompt and keeps its space. The
        // later "$" before HOME is 2 pixels off and belongs to the name.
        row("prompt before a command", {u"$@0+6"_s, u"brew@16+32"_s, u"install@48+56"_s}, u"$ brew install"_s);
        row("comment mark before a word", {u"#@0+8"_s, u"installs@14+64"_s}, u"# installs"_s);
        row("variable after a prompt", {u"$@0+6"_s, u"echo@16+32"_s, u"$@56+6"_s, u"HOME@64+32"_s}, u"$ echo $HOME"_s);
        // The sign ends at 38 and the digits start at 46. These 8 pixels stay closed, although the
        // 6 after the "#" two rows up make a space.
        row("price set off its sign", {u"for@0+24"_s, u"$@32+6"_s, u"12@46+12"_s}, u"for $12"_s);
        row("sign leading an amount", {u"pay@0+24"_s, u"€@32+8"_s, u"900.80@41+40"_s}, u"pay €900.80"_s);
        // The sign follows its number at 1 pixel and is 8 away from "now", the mirror image of the
        // row above, so a currency sign may bind to either side.
        row("sign ending an amount", {u"2.85@0+28"_s, u"€@29+8"_s, u"now@45+24"_s}, u"2.85€ now"_s);
        row("slash set off after a bracket",
            {u"(@0+3"_s, u"TLS@4+24"_s, u")@29+3"_s, u"/@38+4"_s, u"Hypertext@43+72"_s}, u"(TLS) /Hypertext"_s);
        row("brackets", {u"see@0+24"_s, u"(@30+3"_s, u"1@36+6"_s, u")@44+3"_s, u"now@56+24"_s}, u"see (1) now"_s);
        // The brackets are 12 pixels from their content, so the spaces are real. In the code span
        // below the same places measure 8 pixels and stay closed.
        row("brackets set off by spaces",
            {u"test@0+32"_s, u"[@40+3"_s, u"-z@55+16"_s, u"\"$X\"@76+32"_s, u"]@120+3"_s}, u"test [ -z \"$X\" ]"_s);
        row("brackets in the padding of a code span", {u"cat@0+24"_s, u"(@32+3"_s, u"~/.rc@43+40"_s, u")@91+3"_s},
            u"cat (~/.rc)"_s);
        row("sentence", {u"out@0+24"_s, u".@26+2"_s, u"Next@36+32"_s, u",@70+2"_s, u"then@78+32"_s},
            u"out. Next, then"_s);
        // The minus has 11 pixels before it and 12 after, so it keeps both spaces; the hyphen in
        // "kelo-pane" has 2 on either side and keeps none.
        row("spaced minus", {u"so@0+16"_s, u"a@26+7"_s, u"-@44+4"_s, u"b@60+7"_s}, u"so a - b"_s);
        row("spaced times", {u"is@0+16"_s, u"3@26+7"_s, u"×@44+6"_s, u"4@62+7"_s}, u"is 3 × 4"_s);
        row("hyphen inside a word", {u"kelo@0+32"_s, u"-@34+4"_s, u"pane@40+32"_s}, u"kelo-pane"_s);
        row("apostrophe", {u"China@0+40"_s, u"'@43+2"_s, u"s@48+7"_s, u"Quest@66+40"_s}, u"China's Quest"_s);
        row("quotes", {u"“@0+4"_s, u"Hi@8+16"_s, u"”@26+4"_s, u"she@40+24"_s}, u"“Hi” she"_s);
        row("straight quote opening a line", {u"\"@0+4"_s, u"The@9+24"_s, u"best@41+32"_s}, u"\"The best"_s);
        // Two identical marks take opposite roles: the first has 6 pixels before and 4 after and
        // opens, the second has 2 before and 8 after and closes.
        row("straight quotes around a word", {u"say@0+24"_s, u"\"@30+4"_s, u"hi@38+16"_s, u"\"@56+4"_s, u"now@68+24"_s},
            u"say \"hi\" now"_s);
        row("straight apostrophe", {u"it@0+10"_s, u"'@11+2"_s, u"s@14+7"_s, u"fine@29+32"_s}, u"it's fine"_s);
        // This row and the next have the same gap of 8 pixels before a token that starts with a
        // point, but only the word gets a space; after a closing bracket the point is a member
        // access.
        row("path after a word", {u"open@0+32"_s, u"./src@40+40"_s}, u"open ./src"_s);
        row("method after a bracket", {u"f(x)@0+32"_s, u".map@40+32"_s}, u"f(x).map"_s);
        // The gap is 51 - 46 = 5 pixels, yet a digit before the point and one after it make a
        // single number.
        row("decimal point set off", {u"Rust@0+32"_s, u"1@40+6"_s, u".96@51+16"_s}, u"Rust 1.96"_s);
        row("ellipsis after a colon", {u"Response:@0+72"_s, u"...@80+12"_s}, u"Response: ..."_s);
        // The "!" is 8 pixels from the operator and 2 from "b", so the space goes before it and
        // not after.
        row("negation after an operator", {u"a@0+7"_s, u"&&@15+14"_s, u"!@37+2"_s, u"b@41+7"_s}, u"a && !b"_s);
        row("not-equal sign", {u"a@0+7"_s, u"!@15+2"_s, u"=@19+7"_s, u"b@34+7"_s}, u"a != b"_s);
        row("exclamation ending a word", {u"Hi@0+16"_s, u"!@17+2"_s, u"now@28+24"_s}, u"Hi! now"_s);
        // There are 6 pixels before the "!" and 1 after it, which by distance alone would look
        // like an opening mark; the quote that follows decides against a space.
        row("exclamation closing a quote", {u"{0}@0+24"_s, u"!@30+2"_s, u"\"@33+4"_s}, u"{0}!\""_s);
        row("macro call", {u"write@0+40"_s, u"!@41+2"_s, u"(@44+3"_s, u"f@48+6"_s}, u"write!(f"_s);
        row("CJK characters", {u"你@0+16"_s, u"好@16+16"_s, u"，@32+16"_s, u"世@48+16"_s}, u"你好，世"_s);
        // Only the 8 pixels before "1990" count as a space. The characters that touch at 72 and 88
        // stay joined even where script and digits meet.
        row("CJK beside a number", {u"顾@0+16"_s, u"城@16+16"_s, u"1990@40+32"_s, u"年@72+16"_s, u"12@88+16"_s},
            u"顾城 1990年12"_s);
    }

    void joinTokens()
    {
        QFETCH(QStringList, placed);
        QFETCH(QString, text);
        QList<OcrToken> tokens;
        for (const QString &item : std::as_const(placed)) {
            const qsizetype at = item.lastIndexOf(u'@');
            const QStringList span = item.mid(at + 1).split(u'+');
            tokens.append({item.left(at), QRectF(span.at(0).toDouble(), 0, span.at(1).toDouble(), 20), 0,
                           int(tokens.size()), 1});
        }
        QCOMPARE(kelopane::host::joinOcrLineTokens(tokens), text);

        // The same line turned by 10 degrees comes as the upright boxes
        // around its turned ones, which overlap their neighbours.
        const double c = std::cos(qDegreesToRadians(10.0));
        const double s = std::sin(qDegreesToRadians(10.0));
        for (OcrToken &token : tokens) {
            // A copy is needed, since the token's own box is replaced at the end of the step while
            // all four of the old measures go into the new one.
            const QRectF box = token.boundingBox;
            const QPointF centre(box.center().x() * c - box.center().y() * s,
                                 box.center().x() * s + box.center().y() * c);
            const QSizeF size(box.width() * c + box.height() * s, box.width() * s + box.height() * c);
            token.boundingBox = QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
        }
        QCOMPARE(kelopane::host::joinOcrLineTokens(tokens), text);
    }

    // Each line one token "text@left,top,width" of a 20-pixel-high line.
    void paragraphs_data()
    {
        QTest::addColumn<QStringList>("placed");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("texts");
        const auto row = [](const char *name, const QStringList &placed, const QList<int> &ids,
                            const QStringList &texts) { QTest::newRow(name) << placed << ids << texts; };
        row("wrapped sentence", {u"A sentence@0,0,300"_s, u"that wraps@0,24,296"_s, u"twice.@0,48,80"_s}, {0},
            {u"A sentence that wraps twice."_s});
        // The hyphen goes when a lowercase letter follows on the next line; the row below keeps it
        // before a capital. Neither gets a space.
        row("hyphenated word", {u"we ex-@0,0,300"_s, u"plain it@0,24,100"_s}, {0}, {u"we explain it"_s});
        row("hyphen before a capital", {u"Jean-@0,0,300"_s, u"Paul@0,24,100"_s}, {0}, {u"Jean-Paul"_s});
        // The second line ends at 150 where the others reach 300, which closes the paragraph
        // although the line spacing stays at 24.
        row("short line ends a paragraph", {u"one@0,0,300"_s, u"two.@0,24,150"_s, u"three@0,48,300"_s}, {0, 2},
            {u"one two."_s, u"three"_s});
        row("indent starts one", {u"line one@0,0,300"_s, u"line two@0,24,300"_s, u"line three@30,48,270"_s}, {0, 2},
            {u"line one line two"_s, u"line three"_s});
        row("first line indented", {u"one@30,0,270"_s, u"two@0,24,300"_s, u"three@0,48,100"_s}, {0},
            {u"one two three"_s});
        // Lines start 24 apart up to 48, then "d" comes 42 further down at 90; the break falls on
        // the larger step, and 24 after it is normal again.
        row("spacing grows", {u"a@0,0,300"_s, u"b@0,24,300"_s, u"c@0,48,300"_s, u"d@0,90,300"_s, u"e@0,114,300"_s},
            {0, 3}, {u"a b c"_s, u"d e"_s});
        row("blank line", {u"a@0,0,300"_s, u"b@0,60,300"_s}, {0, 1}, {u"a"_s, u"b"_s});
        // The third line jumps back up to y = 0 and over to x = 400, so it cannot continue the
        // line before it.
        row("columns", {u"left@0,0,300"_s, u"column@0,24,300"_s, u"right@400,0,300"_s, u"column@400,24,300"_s},
            {0, 2}, {u"left column"_s, u"right column"_s});
        row("CJK lines", {u"我需要一次长久的睡眠@0,0,200"_s, u"来抵销人生的疲倦@0,24,160"_s}, {0},
            {u"我需要一次长久的睡眠来抵销人生的疲倦"_s});
    }

    void paragraphs()
    {
        QFETCH(QStringList, placed);
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, texts);
        QList<OcrToken> tokens;
        for (const QString &item : std::as_const(placed)) {
            const qsizetype at = item.lastIndexOf(u'@');
            const QStringList box = item.mid(at + 1).split(u',');
            // Here the count serves as the line number and the word number is 0, so every item is
            // a line of its own.
            tokens.append({item.left(at), QRectF(box.at(0).toDouble(), box.at(1).toDouble(), box.at(2).toDouble(), 20),
                           int(tokens.size()), 0, 1});
        }
        const auto segments = kelopane::host::ocrParagraphSegments(tokens);
        QList<int> gotIds;
        QStringList gotTexts;
        for (const auto &segment : segments) {
            gotIds << segment.id;
            gotTexts << segment.text;
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotIds, ids);
    }

    // Lines of source in one face: in a monospaced one each keeps its
    // indentation and the spaces its cells show, in a proportional one the
    // lines are joined by their gaps as ever and stand at no indent.
    void monospacedLines_data()
    {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<bool>("monospaced");
        QTest::addColumn<QStringList>("texts");
        // The empty string holds a blank line's place; it yields no tokens, so the expected list
        // skips index 4.
        const QStringList python{u"def area(width, height):"_s, u"    scale = factor * ratio"_s, u"    if width <= 0:"_s,
                                 u"        return None"_s, u""_s, u"    return width * height"_s};
        QTest::newRow("python, monospaced")
            << python << true << QStringList{python.at(0), python.at(1), python.at(2), python.at(3), python.at(5)};
        // Spacing must follow the cells and not the punctuation rules: "total+=value[i];" stays
        // tight while "index = 0;" keeps its spaces.
        const QStringList braces{u"int main(int argc, char **argv)"_s, u"{"_s, u"    for (index = 0; index < count; index++) {"_s,
                                 u"        node->next = head;"_s, u"        total+=value[i];"_s, u"    }"_s, u"}"_s};
        QTest::newRow("braces and operators, monospaced") << braces << true << braces;
        // Runs of two and three spaces must survive, which takes counting of empty cells instead
        // of a yes or no for each gap.
        const QStringList aligned{u"width   = columns * cell"_s, u"height  = rows * cell"_s, u"depth   = layers * cell"_s,
                                  u"margin  = border + gutter"_s, u"label   = \"a\" + \"b\""_s};
        QTest::newRow("aligned columns, monospaced") << aligned << true << aligned;
        const QStringList dedented{u"    'Full', 'Empty',"_s, u"    'ShutDown', 'Queue',"_s, u"    'LifoQueue',"_s,
                                   u"try:"_s, u"    from queue import Empty"_s, u"except ImportError:"_s,
                                   u"    pass"_s};
        QTest::newRow("a dedented line left of short indented ones, monospaced") << dedented << true << dedented;
        // The copy adds a lone "]" at column 0 between the indented items and "try:", so a line
        // with a single narrow token also has to be placed on the grid.
        QStringList closed = dedented;
        closed.insert(3, u"]"_s);
        QTest::newRow("a closing bracket a level left of short indented ones, monospaced") << closed << true << closed;
        QTest::newRow("python, proportional")
            << python << false
            << QStringList{u"def area(width, height):"_s, u"scale = factor * ratio"_s, u"if width <= 0:"_s,
                           u"return None"_s, u"return width * height"_s};
        // With just two lines the monospaced face is not recognised: the second line loses its
        // four spaces, as it would in a proportional face.
        const QStringList twoLines{u"def area(width, height, depth, scale):"_s, u"    return width * height"_s};
        QTest::newRow("two lines tell no pitch")
            << twoLines << true << QStringList{twoLines.at(0), u"return width * height"_s};
    }

    void monospacedLines()
    {
        QFETCH(QStringList, source);
        QFETCH(bool, monospaced);
        QFETCH(QStringList, texts);
        // Both advance functions share one signature, so the conditional has a single function
        // pointer type, which then converts to std::function.
        const QList<OcrToken> tokens = laidOutLines(source, monospaced ? monospacedAdvance : proportionalAdvance);
        QStringList lines;
        for (const auto &segment : kelopane::host::ocrLineSegments(tokens))
            lines << segment.text;
        QCOMPARE(lines, texts);
    }

    // A block of code is never joined into paragraphs; prose is, as before.
    void monospacedParagraphs_data()
    {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<bool>("monospaced");
        QTest::addColumn<QStringList>("texts");
        // The lines are 29, 28 and 28 characters long and equally spaced, so by layout they pass
        // for wrapped prose. Only the face differs between the two rows, and it alone must decide.
        const QStringList code{u"total = total + count * scale"_s, u"count = count + step * scale"_s,
                               u"limit = limit - step * scale"_s};
        QTest::newRow("code stays in lines") << code << true << code;
        QTest::newRow("the same in a proportional face")
            << code << false << QStringList{code.join(u' ')};
    }

    void monospacedParagraphs()
    {
        QFETCH(QStringList, source);
        QFETCH(bool, monospaced);
        QFETCH(QStringList, texts);
        const QList<OcrToken> tokens = laidOutLines(source, monospaced ? monospacedAdvance : proportionalAdvance);
        QStringList paragraphs;
        for (const auto &segment : kelopane::host::ocrParagraphSegments(tokens))
            paragraphs << segment.text;
        QCOMPARE(paragraphs, texts);
    }

    void parseOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("pluginDirs");
        // The flags are words in one string and are looked up with contains(), so no flag's name
        // may be part of another's.
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("annotate");
        QTest::addColumn<QString>("translateTo");
        const QStringList none;
        // Both spellings of a value are used, "--translate de" and "--translate=fr"; the word
        // after the first must not end up among the images.
        QTest::newRow("options among the images, the last value wins")
            << QStringList{u"ocr"_s, u"a.png"_s, u"--json"_s, u"--translate"_s, u"de"_s, u"b.png"_s, u"--translate=fr"_s} << "ocr"
            << QStringList{u"a.png"_s, u"b.png"_s} << none << "json" << "" << "fr";
        QTest::newRow("paragraphs of the text")
            << QStringList{u"ocr"_s, u"--paragraphs"_s, u"a.png"_s, u"--text"_s} << "ocr" << QStringList{u"a.png"_s}
            << none << "text paragraphs" << "" << "";
        QTest::newRow("- is an image") << QStringList{u"scan"_s, u"-"_s, u"--text"_s, u"--annotate=out.png"_s} << "scan"
                                       << QStringList{u"-"_s} << none << "text" << "out.png" << "";
        // The "--" itself is dropped, and "-h" after it is an ordinary argument that must not
        // switch to help.
        QTest::newRow("-- ends the options") << QStringList{u"scan"_s, u"--"_s, u"--json"_s, u"-h"_s} << "scan"
                                             << QStringList{u"--json"_s, u"-h"_s} << none << "" << "" << "";
        QTest::newRow("plugin folders in order") << QStringList{u"list"_s, u"--plugin-dir"_s, u"a"_s, u"--plugin-dir=b"_s}
                                                 << "list" << none << QStringList{u"a"_s, u"b"_s} << "" << "" << "";
        // The value of --to lands in the same translateTo field that --translate fills for images.
        QTest::newRow("translate texts") << QStringList{u"translate"_s, u"one"_s, u"--to=German"_s, u"two"_s} << "translate"
                                         << QStringList{u"one"_s, u"two"_s} << none << "" << "" << "German";
        // Parsing must succeed here, and the command turns from "translate" into "help". The
        // version row likewise drops the image already read.
        QTest::newRow("-h wins over a missing --to") << QStringList{u"translate"_s, u"-h"_s} << "help" << none << none << ""
                                                     << "" << "";
        QTest::newRow("--version after an image") << QStringList{u"ocr"_s, u"a.png"_s, u"--version"_s} << "version" << none
                                                  << none << "" << "" << "";
    }

    void parseOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, pluginDirs);
        QFETCH(QString, flags);
        QFETCH(QString, annotate);
        QFETCH(QString, translateTo);
        kelopane::host::HostOptions options;
        QString error;
        QVERIFY2(kelopane::host::parseHostOptions(args, &options, &error), qPrintable(error));
        QCOMPARE(options.command, command);
        QCOMPARE(options.arguments, arguments);
        QCOMPARE(options.pluginDirs, pluginDirs);
        QCOMPARE(options.json, flags.contains(u"json"_s));
        QCOMPARE(options.text, flags.contains(u"text"_s));
        QCOMPARE(options.paragraphs, flags.contains(u"paragraphs"_s));
        QCOMPARE(options.annotatePath, annotate);
        QCOMPARE(options.translateTo, translateTo);
        // The help text is filled exactly when the command is "help"; the version row expects it
        // to be empty.
        QCOMPARE(options.helpText.isEmpty(), command != "help"_L1);
    }

    void forEachInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("workers");
        QTest::newRow("nothing") << 0 << 4;
        // Four workers are on offer, but a single item is still expected on the calling thread, as
        // the check of offCaller at the end demands.
        QTest::newRow("one item") << 1 << 4;
        QTest::newRow("no pool: the calling thread") << 7 << 1;
        QTest::newRow("more items than workers") << 12 << 3;
        QTest::newRow("a worker per hardware thread") << 40 << QThread::idealThreadCount();
    }

    // Later items finish first, and still come out in index order, each after its own work.
    void forEachInOrder()
    {
        QFETCH(int, count);
        QFETCH(int, workers);
        // Atomics can be neither copied nor moved, so the vectors get their full size here and
        // cannot grow later.
        std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
        std::vector<std::atomic<bool>> finished(static_cast<size_t>(count));
        std::atomic<bool> secondStarted{false};
        std::atomic<bool> offCaller{false};
        QThread *const caller = QThread::currentThread();
        // Side-by-side work is expected only with more than one worker and more than one item; the
        // other rows must stay on the caller.
        const bool parallel = workers > 1 && count > 1;
        QList<qsizetype> delivered;
        bool deliveredAfterWork = true;
        bool deliveredOnCaller = true;
        // Starts as true because only item 0 of a parallel row ever sets it; the remaining rows
        // have no overlap to prove.
        bool overlapped = true;
        const auto work = [&](qsizetype i) {
            ++calls[size_t(i)];
            offCaller = offCaller || QThread::currentThread() != caller;
            if (i == 1)
                secondStarted = true;
            // The first item waits for the second: only workers side by side get past this.
            if (i == 0 && parallel) {
                // The wait is limited to 10 seconds, so a loop that ran the items one by one would
                // fail the test instead of hanging in item 0 for ever.
                QElapsedTimer waited;
                waited.start();
                while (!secondStarted && waited.elapsed() < 10000)
                    QThread::msleep(1);
                overlapped = secondStarted;
            }
            // Earlier items sleep longer: of 12 items the first takes 2400 microseconds and the
            // last 200, so finishing order differs from index order.
            QThread::usleep(unsigned(200 * (count - i)));
            // Set as the last step of the work, so a delivery that came too early would find it
            // still false.
            finished[size_t(i)] = true;
        };
        const auto deliver = [&](qsizetype i) {
            delivered.append(i);
            deliveredAfterWork = deliveredAfterWork && finished[size_t(i)];
            deliveredOnCaller = deliveredOnCaller && QThread::currentThread() == caller;
        };
        QThreadPool pool;
        pool.setMaxThreadCount(workers);
        // With one worker no pool is passed at all, which asks for the work to be done on the
        // calling thread.
        kelopane::host::forEachInOrder(count, workers > 1 ? &pool : nullptr, work, deliver);

        QList<qsizetype> expected;
        for (qsizetype i = 0; i < count; ++i)
            expected.append(i);
        QCOMPARE(delivered, expected);
        // An item run twice would not show in the delivered list, so the runs are counted
        // separately.
        for (const std::atomic<int> &n : calls)
            QCOMPARE(n.load(), 1);
        QVERIFY(deliveredAfterWork);
        QVERIFY(deliveredOnCaller);
        QVERIFY(overlapped);
        QCOMPARE(offCaller.load(), parallel);
    }

    void singleLineEscapesControls()
    {
        // Newline, tab and carriage return have short escapes; another control character becomes
        // \x with two hex digits. The next check makes sure that plain spaces at the ends are not
        // trimmed.
        QCOMPARE(kelopane::host::singleLine(u"a\nb\tc\r\x01"_s), u"a\\nb\\tc\\r\\x01"_s);
        QCOMPARE(kelopane::host::singleLine(u"  spaced  "_s), u"  spaced  "_s);
    }
};

// Sets up an application object without a GUI, so the tests run where no display exists.
QTEST_GUILESS_MAIN(HostUnitsTest)
#include "tst_host_units.moc"

/*
 * Checks how detected text boxes become tokens in reading order, each with a line and a word
 * number. Boxes are grouped into rows by their vertical centres, put in order, then handed to a
 * recognition callback whose text is split into words and numbered. A slot named like another plus
 * _data fills a table, and Qt Test runs the matching slot once per table row. Where a fake
 * callback finds its text by the box's position in the input, the boxes of one case must differ
 * from each other. The last part of the numbering contract, that threads do not change the result,
 * is checked against a sequential run.
 */
#include "rapid_page_pipeline.h"
#include "rapid_work_pool.h"

#include <QSet>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::advanceRapidLineCounter;
using kelopane::ocr_rapid::assembleRapidLineTokens;
using kelopane::ocr_rapid::assembleRapidTokens;
using kelopane::ocr_rapid::groupRapidBoxRows;
using kelopane::ocr_rapid::orderRapidBoxes;
using kelopane::ocr_rapid::RapidLineCounter;
using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;
using kelopane::plugin::OcrToken;

namespace {

// Boxes are written as inclusive edges, the way detection reports them.
QRect edges(int left, int top, int right, int bottom)
{
    // This constructor takes both corners as inside the box, so the width is right - left + 1: P
    // below is 41 wide and 20 high.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A box of the given height whose integer centre is cy.
QRect centred(int left, int cy, int height)
{
    // Height 20 with cy 50 gives top 41 and bottom 60; their sum 101 halves to 50 in integer
    // division. Taking height / 2 instead would give an even-height box a centre one pixel higher,
    // and the cases that sit exactly on a limit would shift.
    const int top = cy - (height - 1) / 2;
    return QRect(left, top, 40, height);
}

// The centres are 19, 21 and 49, so P and Q fall in one row and R starts the next.
const QRect P = edges(10, 10, 50, 29);
const QRect Q = edges(60, 12, 100, 31);
const QRect R = edges(10, 40, 50, 59);

// Stands in a text table for a box whose recognition fails; the fake callbacks return false on it.
// An empty string is a different case: that box is read successfully but holds nothing.
const QString kFail = u"<fail>"_s;

// One character per code unit, one time step each, so that spaces split words.
RapidRecResult recognised(const QString &text)
{
    RapidRecResult rec;
    // Only the text is trimmed. The characters keep their spaces, so "   " yields an empty text
    // together with three character entries.
    rec.text = text.trimmed();
    // Each character spans one step, so its share of the box width is 1 / timeSteps; tokenGeometry
    // relies on this.
    rec.timeSteps = int(text.size());
    for (int i = 0; i < text.size(); ++i)
        rec.chars.append(RapidRecChar{QString(text.at(i)), i, i, 0.5});
    rec.confidence = 0.5;
    return rec;
}

QStringList describe(const QList<OcrToken> &tokens)
{
    QStringList out;
    for (const OcrToken &t : tokens)
        out << u"%1@%2.%3"_s.arg(t.text).arg(t.lineIndex).arg(t.wordIndex);
    return out;
}

} // namespace

class TestRapidPagePipeline : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void readingOrder_data();
    void readingOrder();
    void lineCounter_data();
    void lineCounter();
    void tokens_data();
    void tokens();
    void tokenGeometry();
    void halfWidthLatin_data();
    void halfWidthLatin();
    void lineTokens_data();
    void lineTokens();
    void concurrentReadingKeepsOrder();
};

// Several inputs are listed out of order, so that those cases also fail if the grouping relies on
// the order it is given.
void TestRapidPagePipeline::rows_data()
{
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<QList<QList<QRect>>>("expected");

    QTest::newRow("two boxes share a row, third below") << QList{R, Q, P} << QList<QList<QRect>>{{P, Q}, {R}};

    // Boxes this low get the smallest tolerance: centres 44 and 50 are 6 apart and join, while 43
    // and 50 are 7 apart and split.
    const QRect low8 = centred(0, 50, 8);
    QTest::newRow("six pixel floor joins") << QList{centred(0, 44, 8), low8}
                                           << QList<QList<QRect>>{{centred(0, 44, 8), low8}};
    QTest::newRow("seven pixels apart split") << QList{centred(0, 43, 8), low8}
                                              << QList<QList<QRect>>{{centred(0, 43, 8)}, {low8}};

    // The third box is 18 from the first but 13 from the row's mean centre.
    const QRect a = centred(0, 10, 20);
    const QRect b = centred(50, 20, 20);
    // The row holds centres 10 and 20 when this box arrives, so the mean is 15 and 28 is 13 away,
    // just within the limit for boxes 20 high.
    const QRect c = centred(100, 28, 20);
    QTest::newRow("compared with the row mean") << QList{c, b, a} << QList<QList<QRect>>{{a, b, c}};
    // One pixel lower than c: 29 - 15 = 14, which is past the limit.
    const QRect d = centred(100, 29, 20);
    QTest::newRow("beyond the row mean") << QList{d, b, a} << QList<QList<QRect>>{{a, b}, {d}};

    // The centres 30 and 50 are 20 apart. Two boxes 20 high would already split at 14, so it is
    // the height of this one that lets them join.
    const QRect tall = centred(0, 30, 60);
    const QRect small = centred(100, 50, 10);
    QTest::newRow("tolerance grows with height") << QList{small, tall} << QList<QList<QRect>>{{tall, small}};

    // The second box is 14 from the first, beyond 13, and starts a row; the tall
    // third lies within tolerance of both rows and joins the one made first.
    const QRect upper = centred(0, 10, 20);
    const QRect lower = centred(0, 24, 20);
    // Its centre 26 is 16 from the upper box and only 2 from the lower one, so choosing the
    // nearest row would give a different result.
    const QRect tallBetween = centred(100, 26, 60);
    QTest::newRow("first accepting row wins")
        << QList{tallBetween, lower, upper} << QList<QList<QRect>>{{upper, tallBetween}, {lower}};

    // Boxes join a row in sorted order; equal centres are taken left first.
    const QRect left = centred(10, 20, 20);
    // Both centres are 20, so the vertical position cannot order them and the left edge must; the
    // input lists the right box first.
    const QRect right = centred(200, 20, 20);
    QTest::newRow("equal centres join left first") << QList{right, left} << QList<QList<QRect>>{{left, right}};

    QTest::newRow("no boxes") << QList<QRect>() << QList<QList<QRect>>();
}

void TestRapidPagePipeline::rows()
{
    QFETCH(QList<QRect>, boxes);
    QFETCH(QList<QList<QRect>>, expected);
    QCOMPARE(groupRapidBoxRows(boxes), expected);
}

void TestRapidPagePipeline::readingOrder_data()
{
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<QList<QRect>>("expected");

    QTest::newRow("rows top to bottom") << QList{R, Q, P} << QList{P, Q, R};

    const QRect right = centred(100, 20, 20);
    // Centre 24 is 4 below the other box, well within one row, so the left edge decides although
    // the other box sits higher.
    const QRect lowerLeft = centred(10, 24, 20);
    QTest::newRow("lower left box read first") << QList{right, lowerLeft} << QList{lowerLeft, right};

    // The second row lies 60 pixels further down and repeats the pattern: its right box is the
    // higher of the two, yet is read last.
    const QRect row2Right = centred(300, 80, 20);
    const QRect row2Left = centred(20, 84, 20);
    QTest::newRow("each row left to right")
        << QList{row2Right, right, row2Left, lowerLeft} << QList{lowerLeft, right, row2Left, row2Right};
}

void TestRapidPagePipeline::readingOrder()
{
    QFETCH(QList<QRect>, boxes);
    QFETCH(QList<QRect>, expected);
    QCOMPARE(orderRapidBoxes(boxes), expected);
}

void TestRapidPagePipeline::lineCounter_data()
{
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<QList<int>>("expected");

    // The height of the first box does not matter, since there is no earlier box to compare it
    // with.
    QTest::newRow("first box is line 0") << QList{centred(0, 500, 20)} << QList{0};
    QTest::newRow("13 pixels keeps the line") << QList{centred(0, 20, 20), centred(0, 33, 20)} << QList{0, 0};
    QTest::newRow("14 pixels starts a line") << QList{centred(0, 20, 20), centred(0, 34, 20)} << QList{0, 1};
    // The distance counts in both directions, as when reading moves on to the top of another
    // column.
    QTest::newRow("upward jump starts a line") << QList{centred(0, 40, 20), centred(0, 20, 20)} << QList{0, 1};
    // Each step is 10 pixels, yet the last box is 30 from the first. Comparing with the first box
    // or with the row mean, as the grouping does, would start a new line here.
    QTest::newRow("only the previous box counts")
        << QList{centred(0, 0, 20), centred(0, 10, 20), centred(0, 20, 20), centred(0, 30, 20)}
        << QList{0, 0, 0, 0};
}

void TestRapidPagePipeline::lineCounter()
{
    QFETCH(QList<QRect>, boxes);
    QFETCH(QList<int>, expected);

    // The counter carries the previous box from one call to the next, so each case needs a fresh
    // one and must pass its boxes in reading order.
    RapidLineCounter counter;
    QList<int> lines;
    for (const QRect &box : boxes)
        lines << advanceRapidLineCounter(box, &counter);
    QCOMPARE(lines, expected);
}

// Entry i of texts is what box i of order reads as. An empty error means the call must succeed.
void TestRapidPagePipeline::tokens_data()
{
    QTest::addColumn<QList<QRect>>("order");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("error");

    const QString none;
    QTest::newRow("one word per box") << QList{P, Q, R} << QStringList{u"p"_s, u"q"_s, u"r"_s}
                                      << QStringList{u"p@0.0"_s, u"q@0.1"_s, u"r@1.0"_s} << none;
    // Word numbers run on through the boxes of a line: the second box starts at 2 because the
    // first one used 0 and 1.
    QTest::newRow("words numbered across boxes")
        << QList{P, Q} << QStringList{u"one two"_s, u"three"_s} << QStringList{u"one@0.0"_s, u"two@0.1"_s, u"three@0.2"_s}
        << none;

    // Had the skipped box at centre 40 counted, the third would start line 1.
    const QList<QRect> drifting = {centred(0, 20, 20), centred(50, 40, 20), centred(100, 30, 20)};
    QTest::newRow("failed box uses no number")
        << drifting << QStringList{u"a"_s, kFail, u"c"_s} << QStringList{u"a@0.0"_s, u"c@0.1"_s} << none;
    QTest::newRow("empty box uses no number")
        << drifting << QStringList{u"a"_s, u""_s, u"c"_s} << QStringList{u"a@0.0"_s, u"c@0.1"_s} << none;
    QTest::newRow("blank text uses no number")
        << drifting << QStringList{u"a"_s, u"   "_s, u"c"_s} << QStringList{u"a@0.0"_s, u"c@0.1"_s} << none;
    // One box fails, but the other is read and found empty, so the call succeeds without tokens.
    // Only when no box can be read is it an error.
    QTest::newRow("every box skipped") << QList{P, Q} << QStringList{kFail, u""_s} << QStringList() << none;
    QTest::newRow("punctuation splits a box") << QList{P} << QStringList{u"hi, you"_s}
                                              << QStringList{u"hi@0.0"_s, u",@0.1"_s, u"you@0.2"_s} << none;
    // A recognition model that cannot read at all is an error, not an empty page.
    QTest::newRow("every box fails") << drifting << QStringList{kFail, kFail, kFail} << QStringList()
                                     << "box 0 failed";
    QTest::newRow("one box, failed") << QList{P} << QStringList{kFail} << QStringList() << "box 0 failed";
    QTest::newRow("no boxes") << QList<QRect>() << QStringList() << QStringList() << none;
}

void TestRapidPagePipeline::tokens()
{
    QFETCH(QList<QRect>, order);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);
    // The callback looks up texts by box position, so a table row with lists of unequal length
    // must stop here.
    QCOMPARE(order.size(), texts.size());

    // A plain int that the callback changes without a lock, so the call below passes no pool.
    int calls = 0;
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *boxError) {
        const qsizetype index = order.indexOf(box);
        const QString text = texts.at(index);
        ++calls;
        if (text == kFail) {
            *boxError = u"box %1 failed"_s.arg(index);
            return false;
        }
        *rec = recognised(text);
        return true;
    };

    QList<OcrToken> tokens;
    // Shows that a successful call leaves the message alone, even when single boxes failed and
    // wrote one of their own.
    QString message = u"untouched"_s;
    QCOMPARE(assembleRapidTokens(order, recognizeBox, &tokens, &message), error.isEmpty());
    QCOMPARE(message, error.isEmpty() ? u"untouched"_s : error);
    QCOMPARE(describe(tokens), expected);
    // Each box is tried once: a failure neither ends the run early nor causes a second attempt.
    QCOMPARE(calls, order.size());
}

void TestRapidPagePipeline::lineTokens_data()
{
    QTest::addColumn<QList<QList<QRect>>>("lines");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");

    // The first line of a block beside the last line of the one before it,
    // at the same height: by the boxes' centres alone they would share a number.
    const QRect lastOfLeft = centred(0, 200, 20);
    const QRect firstOfRight = centred(300, 200, 20);
    QTest::newRow("lines at one height stay apart")
        << QList<QList<QRect>>{{lastOfLeft}, {firstOfRight}} << QStringList{u"end"_s, u"start"_s}
        << QStringList{u"end@0.0"_s, u"start@1.0"_s};
    // A line's boxes share its number even where their centres lie far apart.
    const QRect cell = centred(0, 20, 20);
    // The centres 20 and 40 would be two lines for the line counter, whose limit at this height is
    // 13.
    const QRect lowerCell = centred(100, 40, 20);
    QTest::newRow("one line, boxes at two heights")
        << QList<QList<QRect>>{{cell, lowerCell}} << QStringList{u"a"_s, u"b"_s}
        << QStringList{u"a@0.0"_s, u"b@0.1"_s};
    QTest::newRow("a line without text uses no number")
        << QList<QList<QRect>>{{P}, {Q}, {R}} << QStringList{u"p"_s, kFail, u"r"_s}
        << QStringList{u"p@0.0"_s, u"r@1.0"_s};
    QTest::newRow("no lines") << QList<QList<QRect>>() << QStringList() << QStringList();
}

void TestRapidPagePipeline::lineTokens()
{
    QFETCH(QList<QList<QRect>>, lines);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);

    // The texts are listed per box, not per line, so the lines are joined into one list to find a
    // box's position.
    QList<QRect> order;
    for (const QList<QRect> &line : std::as_const(lines))
        order.append(line);
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *) {
        const QString text = texts.at(order.indexOf(box));
        if (text == kFail)
            return false;
        *rec = recognised(text);
        return true;
    };
    QList<OcrToken> tokens;
    QVERIFY(assembleRapidLineTokens(lines, recognizeBox, &tokens, nullptr));
    QCOMPARE(describe(tokens), expected);
}

// Forty boxes in ten rows of four, some failing or empty, whose recognition
// finishes in the reverse order of reading: the tokens must not depend on
// which box was read first, and each box is read once.
void TestRapidPagePipeline::concurrentReadingKeepsOrder()
{
    QList<QRect> order;
    QStringList texts;
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Each column sits one pixel lower than the one before, so a row spans 3 pixels while
            // rows are 30 apart. The boxes all differ, which the lookup by indexOf needs.
            order << QRect(10 + col * 120, 10 + row * 30 + col, 100, 20);
            const int n = row * 4 + col;
            // Boxes 3, 10, 17, 24, 31 and 38 fail; 5, 16 and 27 are empty. 38 matches both tests
            // and counts as failing because that one comes first. The other 31 get two words each.
            texts << (n % 7 == 3 ? kFail : n % 11 == 5 ? QString() : u"w%1 x%1"_s.arg(n));
        }
    }
    std::mutex mutex;
    QSet<Qt::HANDLE> threads;
    QList<int> calls(order.size());
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *) {
        const qsizetype i = order.indexOf(box);
        // Box 0 sleeps 8000 microseconds and box 39 only 200, so later boxes tend to finish first.
        // The sleep stays outside the lock, otherwise the calls would run one after another.
        QThread::usleep(unsigned(order.size() - i) * 200);
        {
            // Pool threads run this callback at the same time, and neither the set nor the list
            // may be changed by two of them at once.
            const std::lock_guard<std::mutex> lock(mutex);
            threads.insert(QThread::currentThreadId());
            ++calls[i];
        }
        if (texts.at(i) == kFail)
            return false;
        *rec = recognised(texts.at(i));
        return true;
    };

    QList<OcrToken> sequential;
    assembleRapidTokens(order, recognizeBox, &sequential, nullptr);
    // Drops what the sequential run recorded, so that the checks at the end count the pooled run
    // alone. fill keeps the length of the list.
    threads.clear();
    calls.fill(0);
    kelopane::ocr_rapid::RapidWorkPool pool(4);
    QList<OcrToken> concurrent;
    assembleRapidTokens(order, recognizeBox, &concurrent, nullptr, &pool);

    QCOMPARE(describe(concurrent), describe(sequential));
    QCOMPARE(concurrent.size(), sequential.size());
    for (qsizetype i = 0; i < concurrent.size(); ++i) {
        // describe covers only text and numbers, so the box and confidence are compared here.
        QCOMPARE(concurrent.at(i).boundingBox, sequential.at(i).boundingBox);
        QCOMPARE(concurrent.at(i).confidence, sequential.at(i).confidence);
    }
    QCOMPARE(calls, QList<int>(order.size(), 1));
    // Without this the comparison would also pass if the pool did its work on a single thread.
    QVERIFY2(threads.size() > 1, "all boxes were read on one thread");
}

void TestRapidPagePipeline::tokenGeometry()
{
    // The first box splits into segments placed inside it; the second decodes
    // text without character spans and comes back as one token for the line.
    const QRect wordBox = edges(100, 50, 199, 69);
    const QRect lineBox = edges(10, 90, 59, 109);
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *) {
        if (box == wordBox) {
            *rec = recognised(u"ab cd"_s);
        } else {
            // chars stays empty, so there are no spans to split by.
            rec->text = u"whole"_s;
            rec->confidence = 0.25;
        }
        return true;
    };

    QList<OcrToken> tokens;
    QVERIFY(assembleRapidTokens({wordBox, lineBox}, recognizeBox, &tokens, nullptr));

    QCOMPARE(tokens.size(), 3);
    // The box is 100 wide and "ab cd" has 5 steps, so a step is 20 pixels. "ab" covers steps 0 and
    // 1, from 100 to 140; "cd" covers steps 3 and 4, starting at 100 + 3 * 20 = 160.
    QCOMPARE(tokens.at(0).boundingBox, QRectF(100, 50, 40, 20));
    QCOMPARE(tokens.at(1).boundingBox, QRectF(160, 50, 40, 20));
    QCOMPARE(tokens.at(1).confidence, 0.5);
    QCOMPARE(tokens.at(2).text, u"whole"_s);
    QCOMPARE(tokens.at(2).boundingBox, QRectF(10, 90, 50, 20));
    QCOMPARE(tokens.at(2).confidence, 0.25);
    QCOMPARE(tokens.at(2).lineIndex, 1);
    QCOMPARE(tokens.at(2).wordIndex, 0);
}

// Full-width letters and digits always become half-width here, but punctuation does so only next
// to Latin text or digits. The expected tokens are joined with a bar.
void TestRapidPagePipeline::halfWidthLatin_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("tokens");
    QTest::newRow("letters") << u"dａｔｃｌｉｎｅ ＴＲＡＶｅＬ"_s << u"datcline|TRAVeL"_s;
    QTest::newRow("digits") << u"１９９３"_s << u"1993"_s;
    QTest::newRow("punctuation after Latin") << u"etc.）"_s << u"etc|.|)"_s;
    QTest::newRow("punctuation between digits") << u"(1）"_s << u"(|1|)"_s;
    QTest::newRow("Chinese punctuation stays") << u"你好，世界！"_s << u"你|好|，|世|界|！"_s;
    // The colon has a Latin letter on one side and a Chinese character on the other, and stays
    // full-width.
    QTest::newRow("beside a CJK character") << u"中：ａ"_s << u"中|：|a"_s;
    QTest::newRow("alone") << u"！"_s << u"！"_s;
}

void TestRapidPagePipeline::halfWidthLatin()
{
    QFETCH(QString, read);
    QFETCH(QString, tokens);
    QList<OcrToken> out;
    // No using-declaration above names this function; the compiler finds it through the namespaces
    // of its argument types.
    appendRapidBoxTokens(recognised(read), edges(0, 0, 199, 19), 0, &out);
    QStringList texts;
    for (const OcrToken &t : std::as_const(out))
        texts << t.text;
    QCOMPARE(texts.join(u'|'), tokens);
}

// Runs the tests without creating an application object. The moc code is included after it because
// the Q_OBJECT class is defined in this .cpp.
QTEST_APPLESS_MAIN(TestRapidPagePipeline)
#include "tst_rapid_page_pipeline.moc"

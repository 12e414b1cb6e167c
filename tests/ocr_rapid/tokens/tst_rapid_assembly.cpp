#include "engine/work_pool.h"
#include "row_boxes.h"
#include "tokens/assembly.h"

#include <QSet>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::appendRapidBoxTokens;
using kelopane::ocr_rapid::assembleRapidLineTokens;
using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;
using kelopane::plugin::OcrToken;
using kelopane::testing::centred;
using kelopane::testing::edges;
using kelopane::testing::P;
using kelopane::testing::Q;
using kelopane::testing::R;

namespace {

const QString kFail = u"<fail>"_s;

// One character per code unit, one time step each, so that spaces split words.
RapidRecResult recognised(const QString &text)
{
    RapidRecResult rec;
    rec.text = text.trimmed();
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

class TestRapidAssembly : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
    void tokenGeometry();
    void halfWidthLatin_data();
    void halfWidthLatin();
    void lineTokens_data();
    void lineTokens();
    void concurrentReadingKeepsOrder();
};

void TestRapidAssembly::tokens_data()
{
    QTest::addColumn<QList<QList<QRect>>>("lines");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("error");

    const QString none;
    QTest::newRow("one word per box") << QList<QList<QRect>>{{P, Q}, {R}} << QStringList{u"p"_s, u"q"_s, u"r"_s}
                                      << QStringList{u"p@0.0"_s, u"q@0.1"_s, u"r@1.0"_s} << none;
    QTest::newRow("words numbered across boxes")
        << QList<QList<QRect>>{{P, Q}} << QStringList{u"one two"_s, u"three"_s}
        << QStringList{u"one@0.0"_s, u"two@0.1"_s, u"three@0.2"_s} << none;

    const QList<QList<QRect>> threeLines = {{centred(0, 20, 20)}, {centred(50, 40, 20)}, {centred(100, 60, 20)}};
    QTest::newRow("failed box uses no number")
        << threeLines << QStringList{u"a"_s, kFail, u"c"_s} << QStringList{u"a@0.0"_s, u"c@1.0"_s} << none;
    QTest::newRow("empty box uses no number")
        << threeLines << QStringList{u"a"_s, u""_s, u"c"_s} << QStringList{u"a@0.0"_s, u"c@1.0"_s} << none;
    QTest::newRow("blank text uses no number")
        << threeLines << QStringList{u"a"_s, u"   "_s, u"c"_s} << QStringList{u"a@0.0"_s, u"c@1.0"_s} << none;
    QTest::newRow("failed box in a line uses no word number")
        << QList<QList<QRect>>{{P, Q, R}} << QStringList{u"a"_s, kFail, u"c"_s}
        << QStringList{u"a@0.0"_s, u"c@0.1"_s} << none;
    QTest::newRow("every box skipped") << QList<QList<QRect>>{{P, Q}} << QStringList{kFail, u""_s} << QStringList()
                                       << none;
    QTest::newRow("punctuation splits a box") << QList<QList<QRect>>{{P}} << QStringList{u"hi, you"_s}
                                              << QStringList{u"hi@0.0"_s, u",@0.1"_s, u"you@0.2"_s} << none;
    // A recognition model that cannot read at all is an error, not an empty page.
    QTest::newRow("every box fails") << threeLines << QStringList{kFail, kFail, kFail} << QStringList()
                                     << "box 0 failed";
    QTest::newRow("one box, failed") << QList<QList<QRect>>{{P}} << QStringList{kFail} << QStringList()
                                     << "box 0 failed";
    QTest::newRow("no boxes") << QList<QList<QRect>>() << QStringList() << QStringList() << none;
}

void TestRapidAssembly::tokens()
{
    QFETCH(QList<QList<QRect>>, lines);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);
    QList<QRect> order;
    for (const QList<QRect> &line : std::as_const(lines))
        order.append(line);
    QCOMPARE(order.size(), texts.size());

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
    QString message = u"untouched"_s;
    QCOMPARE(assembleRapidLineTokens(lines, recognizeBox, &tokens, &message), error.isEmpty());
    QCOMPARE(message, error.isEmpty() ? u"untouched"_s : error);
    QCOMPARE(describe(tokens), expected);
    QCOMPARE(calls, order.size());
}

void TestRapidAssembly::lineTokens_data()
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
    const QRect lowerCell = centred(100, 40, 20);
    QTest::newRow("one line, boxes at two heights")
        << QList<QList<QRect>>{{cell, lowerCell}} << QStringList{u"a"_s, u"b"_s}
        << QStringList{u"a@0.0"_s, u"b@0.1"_s};
    QTest::newRow("a line without text uses no number")
        << QList<QList<QRect>>{{P}, {Q}, {R}} << QStringList{u"p"_s, kFail, u"r"_s}
        << QStringList{u"p@0.0"_s, u"r@1.0"_s};
    QTest::newRow("no lines") << QList<QList<QRect>>() << QStringList() << QStringList();
}

void TestRapidAssembly::lineTokens()
{
    QFETCH(QList<QList<QRect>>, lines);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);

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
void TestRapidAssembly::concurrentReadingKeepsOrder()
{
    QList<QList<QRect>> lines(10);
    QList<QRect> order;
    QStringList texts;
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 4; ++col) {
            lines[row] << QRect(10 + col * 120, 10 + row * 30 + col, 100, 20);
            order << lines[row].last();
            const int n = row * 4 + col;
            texts << (n % 7 == 3 ? kFail : n % 11 == 5 ? QString() : u"w%1 x%1"_s.arg(n));
        }
    }
    std::mutex mutex;
    QSet<Qt::HANDLE> threads;
    QList<int> calls(order.size());
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *) {
        const qsizetype i = order.indexOf(box);
        QThread::usleep(unsigned(order.size() - i) * 200);
        {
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
    assembleRapidLineTokens(lines, recognizeBox, &sequential, nullptr);
    threads.clear();
    calls.fill(0);
    kelopane::ocr_rapid::RapidWorkPool pool(4);
    QList<OcrToken> concurrent;
    assembleRapidLineTokens(lines, recognizeBox, &concurrent, nullptr, &pool);

    QCOMPARE(describe(concurrent), describe(sequential));
    QCOMPARE(concurrent.size(), sequential.size());
    for (qsizetype i = 0; i < concurrent.size(); ++i) {
        QCOMPARE(concurrent.at(i).boundingBox, sequential.at(i).boundingBox);
        QCOMPARE(concurrent.at(i).confidence, sequential.at(i).confidence);
    }
    QCOMPARE(calls, QList<int>(order.size(), 1));
    QVERIFY2(threads.size() > 1, "all boxes were read on one thread");
}

void TestRapidAssembly::tokenGeometry()
{
    // The first box splits into segments placed inside it; the second decodes
    // text without character spans and comes back as one token for the line.
    const QRect wordBox = edges(100, 50, 199, 69);
    const QRect lineBox = edges(10, 90, 59, 109);
    const auto recognizeBox = [&](const QRect &box, RapidRecResult *rec, QString *) {
        if (box == wordBox) {
            *rec = recognised(u"ab cd"_s);
        } else {
            rec->text = u"whole"_s;
            rec->confidence = 0.25;
        }
        return true;
    };

    QList<OcrToken> tokens;
    QVERIFY(assembleRapidLineTokens({{wordBox}, {lineBox}}, recognizeBox, &tokens, nullptr));

    QCOMPARE(tokens.size(), 3);
    QCOMPARE(tokens.at(0).boundingBox, QRectF(100, 50, 40, 20));
    QCOMPARE(tokens.at(1).boundingBox, QRectF(160, 50, 40, 20));
    QCOMPARE(tokens.at(1).confidence, 0.5);
    QCOMPARE(tokens.at(2).text, u"whole"_s);
    QCOMPARE(tokens.at(2).boundingBox, QRectF(10, 90, 50, 20));
    QCOMPARE(tokens.at(2).confidence, 0.25);
    QCOMPARE(tokens.at(2).lineIndex, 1);
    QCOMPARE(tokens.at(2).wordIndex, 0);
}

void TestRapidAssembly::halfWidthLatin_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("tokens");
    QTest::newRow("letters") << u"dａｔｃｌｉｎｅ ＴＲＡＶｅＬ"_s << u"datcline|TRAVeL"_s;
    QTest::newRow("digits") << u"１９９３"_s << u"1993"_s;
    QTest::newRow("punctuation after Latin") << u"etc.）"_s << u"etc.|)"_s;
    QTest::newRow("punctuation between digits") << u"(1）"_s << u"(|1|)"_s;
    QTest::newRow("Chinese punctuation stays") << u"你好，世界！"_s << u"你|好|，|世|界|！"_s;
    QTest::newRow("beside a CJK character") << u"中：ａ"_s << u"中|：|a"_s;
    QTest::newRow("alone") << u"！"_s << u"！"_s;
}

void TestRapidAssembly::halfWidthLatin()
{
    QFETCH(QString, read);
    QFETCH(QString, tokens);
    QList<OcrToken> out;
    appendRapidBoxTokens(recognised(read), edges(0, 0, 199, 19), 0, &out);
    QStringList texts;
    for (const OcrToken &t : std::as_const(out))
        texts << t.text;
    QCOMPARE(texts.join(u'|'), tokens);
}

QTEST_APPLESS_MAIN(TestRapidAssembly)
#include "tst_rapid_assembly.moc"

#include "tokens/word_segmentation.h"

#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::buildRapidOcrWordSegments;
using kelopane::ocr_rapid::RapidOcrWordSegment;
using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

Q_DECLARE_METATYPE(RapidRecResult)
Q_DECLARE_METATYPE(QList<RapidOcrWordSegment>)

namespace {

RapidRecChar ch(const QString &text, int startStep, int endStep, double confidence = 1.0)
{
    return {text, startStep, endStep, confidence};
}

RapidRecResult line(int timeSteps, const QList<RapidRecChar> &chars)
{
    RapidRecResult result;
    result.chars = chars;
    result.timeSteps = timeSteps;
    return result;
}

RapidOcrWordSegment seg(const QString &text, const QRectF &box, double confidence = 1.0)
{
    return {text, box, confidence};
}

QString describe(const RapidOcrWordSegment &s)
{
    const QRectF &b = s.boundingBox;
    return u"\"%1\" (%2, %3, %4, %5) conf %6"_s
        .arg(s.text)
        .arg(b.x())
        .arg(b.y())
        .arg(b.width())
        .arg(b.height())
        .arg(s.confidence);
}

QString describe(const QList<RapidOcrWordSegment> &segments)
{
    QStringList parts;
    for (const RapidOcrWordSegment &s : segments)
        parts << describe(s);
    return parts.join(u"; "_s);
}

bool sameSegment(const RapidOcrWordSegment &a, const RapidOcrWordSegment &b)
{
    return a.text == b.text && qFuzzyCompare(a.boundingBox.x() + 1.0, b.boundingBox.x() + 1.0)
        && qFuzzyCompare(a.boundingBox.y() + 1.0, b.boundingBox.y() + 1.0)
        && qFuzzyCompare(a.boundingBox.width(), b.boundingBox.width())
        && qFuzzyCompare(a.boundingBox.height(), b.boundingBox.height())
        && qFuzzyCompare(a.confidence + 1.0, b.confidence + 1.0);
}

const QString kIdeograph = QString(QChar(0x4E2D));
const QString kSupplementaryIdeograph = QString::fromUcs4(U"\U00020000");
const QString kCombiningAcute = QString(QChar(0x0301));

} // namespace

class TestRapidWordSegmentation : public QObject
{
    Q_OBJECT

private slots:
    void segments_data();
    void segments();
    void codePointTables_data();
    void codePointTables();
};

void TestRapidWordSegmentation::segments_data()
{
    QTest::addColumn<RapidRecResult>("result");
    QTest::addColumn<QRectF>("lineRect");
    QTest::addColumn<QList<RapidOcrWordSegment>>("expected");

    const QList<RapidRecChar> ab = {ch(u"a"_s, 0, 0), ch(u"b"_s, 1, 1)};
    const QList<RapidOcrWordSegment> none;

    QTest::newRow("zero width line") << line(10, ab) << QRectF(0, 0, 0, 10) << none;
    QTest::newRow("zero height line") << line(10, ab) << QRectF(0, 0, 10, 0) << none;
    QTest::newRow("no time steps") << line(0, ab) << QRectF(0, 0, 10, 10) << none;
    QTest::newRow("no characters") << line(10, {}) << QRectF(0, 0, 10, 10) << none;
    QTest::newRow("only blanks") << line(10, {ch(u" "_s, 0, 1), ch(u""_s, 2, 2), ch(u"\t"_s, 3, 3)})
                                 << QRectF(0, 0, 10, 10) << none;

    QTest::newRow("two words by time steps")
        << line(10, {ch(u"a"_s, 0, 0), ch(u"b"_s, 1, 1), ch(u" "_s, 2, 3), ch(u"c"_s, 5, 5), ch(u"d"_s, 6, 7)})
        << QRectF(100, 20, 200, 30)
        << QList{seg(u"ab"_s, QRectF(100, 20, 40, 30)), seg(u"cd"_s, QRectF(200, 20, 60, 30))};

    QTest::newRow("punctuation stands alone")
        << line(10, {ch(u"a"_s, 0, 1), ch(u","_s, 2, 2), ch(u"b"_s, 3, 4)}) << QRectF(0, 0, 100, 10)
        << QList{seg(u"a"_s, QRectF(0, 0, 20, 10)), seg(u","_s, QRectF(20, 0, 10, 10)), seg(u"b"_s, QRectF(30, 0, 20, 10))};

    QTest::newRow("joining marks without a blank stay in their word")
        << line(10, {ch(u"a"_s, 0, 1), ch(u":"_s, 2, 2), ch(u"/"_s, 3, 3), ch(u"b"_s, 4, 5), ch(u"."_s, 6, 6)})
        << QRectF(0, 0, 100, 10) << QList{seg(u"a:/b."_s, QRectF(0, 0, 70, 10))};
    QTest::newRow("a joining mark between blanks stands alone")
        << line(10, {ch(u"a"_s, 0, 1), ch(u" "_s, 2, 2), ch(u"-"_s, 3, 3), ch(u" "_s, 4, 4), ch(u"b"_s, 5, 6)})
        << QRectF(0, 0, 100, 10)
        << QList{seg(u"a"_s, QRectF(0, 0, 20, 10)), seg(u"-"_s, QRectF(30, 0, 10, 10)), seg(u"b"_s, QRectF(50, 0, 20, 10))};

    QTest::newRow("leading comma") << line(10, {ch(u","_s, 0, 0), ch(u"a"_s, 1, 1)}) << QRectF(0, 0, 100, 10)
                                   << QList{seg(u","_s, QRectF(0, 0, 10, 10)), seg(u"a"_s, QRectF(10, 0, 10, 10))};

    QTest::newRow("symbols stand alone")
        << line(10, {ch(u"$"_s, 0, 0), ch(u"5"_s, 1, 1), ch(u"+"_s, 2, 2), ch(u"x"_s, 3, 3)}) << QRectF(0, 0, 100, 10)
        << QList{seg(u"$"_s, QRectF(0, 0, 10, 10)), seg(u"5"_s, QRectF(10, 0, 10, 10)), seg(u"+"_s, QRectF(20, 0, 10, 10)),
                 seg(u"x"_s, QRectF(30, 0, 10, 10))};

    QTest::newRow("out of dictionary space splits")
        << line(10, {ch(u"a"_s, 0, 0), ch(u" "_s, 1, 1), ch(u"b"_s, 2, 2)}) << QRectF(0, 0, 100, 10)
        << QList{seg(u"a"_s, QRectF(0, 0, 10, 10)), seg(u"b"_s, QRectF(20, 0, 10, 10))};

    QTest::newRow("wide line placed by weight")
        << line(10, {ch(u"a"_s, 0, 0), ch(u"b"_s, 1, 1), ch(kIdeograph, 5, 9)}) << QRectF(0, 0, 80, 10)
        << QList{seg(u"ab"_s, QRectF(0, 0, 40, 10)), seg(kIdeograph, QRectF(40, 0, 40, 10))};

    QTest::newRow("fullwidth latin is wide but one word")
        << line(10, {ch(QString(QChar(0xFF21)), 0, 0), ch(QString(QChar(0xFF22)), 1, 1), ch(u"c"_s, 2, 2)})
        << QRectF(0, 0, 50, 10)
        << QList{seg(QString(QChar(0xFF21)) + QChar(0xFF22) + u"c"_s, QRectF(0, 0, 50, 10))};

    QTest::newRow("reversed steps are ordered")
        << line(10, {ch(u"a"_s, 5, 2)}) << QRectF(0, 0, 100, 10) << QList{seg(u"a"_s, QRectF(20, 0, 40, 10))};

    QTest::newRow("steps clamped to the line")
        << line(10, {ch(u"a"_s, -3, 2), ch(u" "_s, 3, 3), ch(u"b"_s, 8, 14)}) << QRectF(0, 0, 100, 10)
        << QList{seg(u"a"_s, QRectF(0, 0, 30, 10)), seg(u"b"_s, QRectF(80, 0, 20, 10))};

    QTest::newRow("narrow step gets minimum width")
        << line(1000, {ch(u"a"_s, 10, 10)}) << QRectF(0, 0, 100, 10) << QList{seg(u"a"_s, QRectF(1, 0, 0.5, 10))};

    QTest::newRow("supplementary ideograph stands alone")
        << line(10, {ch(u"a"_s, 0, 0), ch(kSupplementaryIdeograph, 1, 2), ch(u"b"_s, 3, 3)}) << QRectF(0, 0, 100, 10)
        << QList{seg(u"a"_s, QRectF(0, 0, 10, 10)), seg(kSupplementaryIdeograph, QRectF(10, 0, 20, 10)),
                 seg(u"b"_s, QRectF(30, 0, 10, 10))};

    QTest::newRow("supplementary ideograph in wide line falls back to steps")
        << line(10, {ch(kIdeograph, 0, 1), ch(kSupplementaryIdeograph, 4, 5)}) << QRectF(0, 0, 100, 10)
        << QList{seg(kIdeograph, QRectF(0, 0, 100, 10)), seg(kSupplementaryIdeograph, QRectF(40, 0, 20, 10))};

    QTest::newRow("combining mark weighs nothing")
        << line(10, {ch(kIdeograph, 0, 0), ch(u"e"_s, 1, 1), ch(kCombiningAcute, 2, 2), ch(u"x"_s, 3, 3)})
        << QRectF(0, 0, 40, 10)
        << QList{seg(kIdeograph, QRectF(0, 0, 20, 10)), seg(u"e"_s + kCombiningAcute + u"x"_s, QRectF(20, 0, 20, 10))};

    QTest::newRow("segment of combining marks falls back to steps")
        << line(10, {ch(kIdeograph, 0, 1), ch(kCombiningAcute, 5, 6)}) << QRectF(0, 0, 100, 10)
        << QList{seg(kIdeograph, QRectF(0, 0, 100, 10)), seg(kCombiningAcute, QRectF(50, 0, 20, 10))};

    // U+3099 is wide, so it makes the line wide, but as a combining mark it
    // weighs nothing, like U+302A: the line has no weight. Marks of every
    // script, neither stands alone.
    QTest::newRow("wide line without weight falls back to steps")
        << line(10, {ch(QString(QChar(0x3099)), 0, 1), ch(QString(QChar(0x302A)), 4, 4)}) << QRectF(0, 0, 100, 10)
        << QList{seg(QString(QChar(0x3099)) + QChar(0x302A), QRectF(0, 0, 50, 10))};

    QTest::newRow("confidence is the plain mean")
        << line(10, {ch(u"a"_s, 0, 0, 0.9), ch(u"b"_s, 1, 6, 0.5), ch(u" "_s, 7, 7, 0.1), ch(u"c"_s, 8, 8, 0.3)})
        << QRectF(0, 0, 100, 10)
        << QList{seg(u"ab"_s, QRectF(0, 0, 70, 10), 0.7), seg(u"c"_s, QRectF(80, 0, 10, 10), 0.3)};

    QTest::newRow("entry with surrounding spaces is trimmed")
        << line(10, {ch(u" a"_s, 0, 0), ch(u"b "_s, 1, 1)}) << QRectF(0, 0, 100, 10)
        << QList{seg(u"ab"_s, QRectF(0, 0, 20, 10))};
}

void TestRapidWordSegmentation::segments()
{
    QFETCH(RapidRecResult, result);
    QFETCH(QRectF, lineRect);
    QFETCH(QList<RapidOcrWordSegment>, expected);

    const QList<RapidOcrWordSegment> actual = buildRapidOcrWordSegments(result, lineRect);

    const QString message = u"got  %1\nwant %2"_s.arg(describe(actual), describe(expected));
    QVERIFY2(actual.size() == expected.size(), qPrintable(message));
    for (qsizetype i = 0; i < actual.size(); ++i)
        QVERIFY2(sameSegment(actual.at(i), expected.at(i)), qPrintable(message));
}

// The code points on either side of each edge of the scripts without word
// spaces (Han, Hiragana, Katakana) and of the wide table. A code point stands
// alone when it is of such a script, or punctuation or a symbol, which hides
// whether it is; Hangul is wide but spaced, and an unassigned code point has
// no script; one outside the Basic Multilingual Plane is never wide.
void TestRapidWordSegmentation::codePointTables_data()
{
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<bool>("alone");
    QTest::addColumn<bool>("wide");
    const auto add = [](uint codePoint, bool alone, bool wide, const char *note) {
        QTest::addRow("U+%04X %s", codePoint, note) << codePoint << alone << wide;
    };

    add(0x303E, true, true, "symbol before the gap");
    add(0x303F, true, false, "symbol, the gap in the wide range");
    add(0x3040, false, true, "unassigned before hiragana");
    add(0x3041, true, true, "hiragana");
    add(0x30FF, true, true, "last of kana");
    add(0x3100, false, true, "after kana");
    add(0x33FF, true, true, "symbol before extension A");
    add(0x3400, true, true, "first of extension A");
    add(0x4DBF, true, true, "last of extension A");
    add(0x4DC0, true, true, "symbol after extension A");
    add(0x4DFF, true, true, "symbol before the unified ideographs");
    add(0x4E00, true, true, "first unified ideograph");
    add(0x9FFF, true, true, "last unified ideograph");
    add(0xA000, false, true, "yi syllable");
    add(0xA4CF, false, true, "last of the wide range");
    add(0xA4D0, false, false, "lisu letter");
    add(0xABFF, false, false, "before the hangul syllables");
    add(0xAC00, false, true, "first hangul syllable");
    add(0xD7A3, false, true, "last hangul syllable");
    add(0xD7A4, false, false, "after the syllables, still in their block");
    add(0xD7AF, false, false, "last of the hangul syllables block");
    add(0xD7B0, false, false, "after the hangul syllables block");
    add(0xF8FF, false, false, "private use");
    add(0xF900, true, true, "first compatibility ideograph");
    add(0xFAD9, true, true, "last compatibility ideograph");
    add(0xFAFF, false, true, "unassigned end of the compatibility ideographs");
    add(0xFB00, false, false, "latin ligature");
    add(0x1FFFF, false, false, "before extension B");
    add(0x20000, true, false, "first of extension B");
    add(0x2A6DF, true, false, "last of extension B");
    add(0x2A6E0, false, false, "after extension B");
    add(0x2A6FF, false, false, "before extension C");
    add(0x2A700, true, false, "first of extension C");
    add(0x2CEA1, true, false, "last of extension E");
    add(0x2CEAF, false, false, "unassigned after extension E");
    add(0x2CEB0, true, false, "first of extension F");

    add(0x10FF, false, false, "georgian letter");
    add(0x1100, false, true, "first hangul initial");
    add(0x115F, false, true, "last hangul initial");
    add(0x1160, false, false, "hangul medial filler");
    add(0x2328, true, false, "symbol before the angle brackets");
    add(0x2329, true, true, "left angle bracket");
    add(0x232A, true, true, "right angle bracket");
    add(0x232B, true, false, "symbol after the angle brackets");
    add(0x2E7F, false, false, "before the cjk radicals");
    add(0x2E80, true, true, "first cjk radical");
    add(0xFE0F, false, false, "variation selector");
    add(0xFE10, true, true, "first vertical form");
    add(0xFE19, true, true, "last vertical form");
    add(0xFE1A, false, false, "after the vertical forms");
    add(0xFE2F, false, false, "combining half mark");
    add(0xFE30, true, true, "first compatibility form");
    add(0xFE6F, false, true, "last small form variant");
    add(0xFE70, false, false, "arabic presentation form");
    add(0xFEFF, false, false, "byte order mark");
    add(0xFF00, false, true, "first fullwidth form");
    add(0xFF60, true, true, "last fullwidth form");
    add(0xFF61, true, false, "first halfwidth form");
    add(0xFFDF, false, false, "before the fullwidth signs");
    add(0xFFE0, true, true, "first fullwidth sign");
    add(0xFFE6, true, true, "last fullwidth sign");
    add(0xFFE7, false, false, "after the fullwidth signs");
}

void TestRapidWordSegmentation::codePointTables()
{
    QFETCH(uint, codePoint);
    QFETCH(bool, alone);
    QFETCH(bool, wide);
    // Not QString::fromUcs4, which drops U+FEFF as a byte order mark.
    const QString probe = QStringView(QChar::fromUcs4(codePoint)).toString();

    QStringList texts;
    for (const RapidOcrWordSegment &s : buildRapidOcrWordSegments(
             line(3, {ch(u"a"_s, 0, 0), ch(probe, 1, 1), ch(u"b"_s, 2, 2)}), QRectF(0, 0, 30, 10)))
        texts << s.text;
    const QStringList expected = alone ? QStringList{u"a"_s, probe, u"b"_s} : QStringList{u"a"_s + probe + u"b"_s};
    QCOMPARE(texts, expected);

    // A wide probe weighs 2 against the blank and the letter, 1 each; a narrow one leaves the
    // line to its time steps, of which it holds the first of ten.
    const QList<RapidOcrWordSegment> placed = buildRapidOcrWordSegments(
        line(10, {ch(probe, 0, 0), ch(u" "_s, 1, 1), ch(u"a"_s, 2, 9)}), QRectF(0, 0, 90, 10));
    QCOMPARE(placed.size(), 2);
    QCOMPARE(placed.first().text, probe);
    QCOMPARE(placed.first().boundingBox, wide ? QRectF(0, 0, 45, 10) : QRectF(0, 0, 9, 10));
}

QTEST_APPLESS_MAIN(TestRapidWordSegmentation)
#include "tst_rapid_word_segmentation.moc"

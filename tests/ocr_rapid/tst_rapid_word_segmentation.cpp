/*
 * Checks how recognized characters, each with a span of time steps, are grouped into words and
 * placed inside the rectangle of their line. Each row of segments_data gives a recognition result,
 * a line rectangle and the expected words; segments runs buildRapidOcrWordSegments on them and
 * compares text, box and confidence in order. In rows placed by time steps, one step is worth the
 * line's width divided by the number of steps.
 */
#include "rapid_word_segmentation.h"

#include <QTest>

using kelopane::ocr_rapid::buildRapidOcrWordSegments;
using kelopane::ocr_rapid::RapidOcrWordSegment;
using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

Q_DECLARE_METATYPE(RapidRecResult)
Q_DECLARE_METATYPE(QList<RapidOcrWordSegment>)

namespace {

// The end step is inclusive: steps 0 to 1 cover two steps, and equal start and end steps cover
// one.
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
    return QStringLiteral("\"%1\" (%2, %3, %4, %5) conf %6")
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
    return parts.join(QStringLiteral("; "));
}

bool sameSegment(const RapidOcrWordSegment &a, const RapidOcrWordSegment &b)
{
    // qFuzzyCompare works relative to the size of its values and is of no use near zero. Positions
    // and confidence can be zero, so both sides are shifted by 1; expected widths and heights are
    // above zero and need no shift.
    return a.text == b.text && qFuzzyCompare(a.boundingBox.x() + 1.0, b.boundingBox.x() + 1.0)
        && qFuzzyCompare(a.boundingBox.y() + 1.0, b.boundingBox.y() + 1.0)
        && qFuzzyCompare(a.boundingBox.width(), b.boundingBox.width())
        && qFuzzyCompare(a.boundingBox.height(), b.boundingBox.height())
        && qFuzzyCompare(a.confidence + 1.0, b.confidence + 1.0);
}

const QString kIdeograph = QString(QChar(0x4E2D));
// This character lies outside the 16-bit range, so its QString holds two code units, where
// kIdeograph holds one.
const QString kSupplementaryIdeograph = QString::fromUcs4(U"\U00020000");

} // namespace

class TestRapidWordSegmentation : public QObject
{
    Q_OBJECT

private slots:
    void segments_data();
    void segments();
};

void TestRapidWordSegmentation::segments_data()
{
    QTest::addColumn<RapidRecResult>("result");
    QTest::addColumn<QRectF>("lineRect");
    QTest::addColumn<QList<RapidOcrWordSegment>>("expected");

    const QList<RapidRecChar> ab = {ch("a", 0, 0), ch("b", 1, 1)};
    const QList<RapidOcrWordSegment> none;

    // The first rows have no area, no steps or no visible text, and must give an empty list rather
    // than a division by zero or an empty word.
    QTest::newRow("zero width line") << line(10, ab) << QRectF(0, 0, 0, 10) << none;
    QTest::newRow("zero height line") << line(10, ab) << QRectF(0, 0, 10, 0) << none;
    QTest::newRow("no time steps") << line(0, ab) << QRectF(0, 0, 10, 10) << none;
    QTest::newRow("no characters") << line(10, {}) << QRectF(0, 0, 10, 10) << none;
    QTest::newRow("only blanks") << line(10, {ch(" ", 0, 1), ch("", 2, 2), ch("\t", 3, 3)})
                                 << QRectF(0, 0, 10, 10) << none;

    // Ten steps over 200 pixels are 20 each. "ab" covers steps 0 to 1, from x 100 to 140; "cd"
    // covers steps 5 to 7, from 200 to 260. Step 4 belongs to no character and stays a gap.
    QTest::newRow("two words by time steps")
        << line(10, {ch("a", 0, 0), ch("b", 1, 1), ch(" ", 2, 3), ch("c", 5, 5), ch("d", 6, 7)})
        << QRectF(100, 20, 200, 30)
        << QList{seg("ab", QRectF(100, 20, 40, 30)), seg("cd", QRectF(200, 20, 60, 30))};

    QTest::newRow("punctuation stands alone")
        << line(10, {ch("a", 0, 1), ch(",", 2, 2), ch("b", 3, 4)}) << QRectF(0, 0, 100, 10)
        << QList{seg("a", QRectF(0, 0, 20, 10)), seg(",", QRectF(20, 0, 10, 10)), seg("b", QRectF(30, 0, 20, 10))};

    QTest::newRow("leading comma") << line(10, {ch(",", 0, 0), ch("a", 1, 1)}) << QRectF(0, 0, 100, 10)
                                   << QList{seg(",", QRectF(0, 0, 10, 10)), seg("a", QRectF(10, 0, 10, 10))};

    QTest::newRow("symbols stand alone")
        << line(10, {ch("$", 0, 0), ch("5", 1, 1), ch("+", 2, 2), ch("x", 3, 3)}) << QRectF(0, 0, 100, 10)
        << QList{seg("$", QRectF(0, 0, 10, 10)), seg("5", QRectF(10, 0, 10, 10)), seg("+", QRectF(20, 0, 10, 10)),
                 seg("x", QRectF(30, 0, 10, 10))};

    QTest::newRow("out of dictionary space splits")
        << line(10, {ch("a", 0, 0), ch(" ", 1, 1), ch("b", 2, 2)}) << QRectF(0, 0, 100, 10)
        << QList{seg("a", QRectF(0, 0, 10, 10)), seg("b", QRectF(20, 0, 10, 10))};

    // An ideograph counts as two units and a Latin letter as one, so 80 pixels are shared by four
    // units of 20. By steps alone "ab" would be just 16 pixels wide.
    QTest::newRow("wide line placed by weight")
        << line(10, {ch("a", 0, 0), ch("b", 1, 1), ch(kIdeograph, 5, 9)}) << QRectF(0, 0, 80, 10)
        << QList{seg("ab", QRectF(0, 0, 40, 10)), seg(kIdeograph, QRectF(40, 0, 40, 10))};

    // Two wide letters and a narrow one make five units of 10 pixels. Being wide does not split a
    // word here, as it does for an ideograph.
    QTest::newRow("fullwidth latin is wide but one word")
        << line(10, {ch(QString(QChar(0xFF21)), 0, 0), ch(QString(QChar(0xFF22)), 1, 1), ch("c", 2, 2)})
        << QRectF(0, 0, 50, 10)
        << QList{seg(QString(QChar(0xFF21)) + QChar(0xFF22) + "c", QRectF(0, 0, 50, 10))};

    // Steps 5 to 2 are taken as 2 to 5, which is four steps of 10 pixels from x 20.
    QTest::newRow("reversed steps are ordered")
        << line(10, {ch("a", 5, 2)}) << QRectF(0, 0, 100, 10) << QList{seg("a", QRectF(20, 0, 40, 10))};

    // Steps -3 to 2 become 0 to 2, and 8 to 14 become 8 to 9, so no box leaves the line.
    QTest::newRow("steps clamped to the line")
        << line(10, {ch("a", -3, 2), ch(" ", 3, 3), ch("b", 8, 14)}) << QRectF(0, 0, 100, 10)
        << QList{seg("a", QRectF(0, 0, 30, 10)), seg("b", QRectF(80, 0, 20, 10))};

    // A step is 0.1 pixels here, and the box is widened from that to 0.5.
    QTest::newRow("narrow step gets minimum width")
        << line(1000, {ch("a", 10, 10)}) << QRectF(0, 0, 100, 10) << QList{seg("a", QRectF(1, 0, 0.5, 10))};

    QTest::newRow("supplementary ideograph stands alone")
        << line(10, {ch("a", 0, 0), ch(kSupplementaryIdeograph, 1, 2), ch("b", 3, 3)}) << QRectF(0, 0, 100, 10)
        << QList{seg("a", QRectF(0, 0, 10, 10)), seg(kSupplementaryIdeograph, QRectF(10, 0, 20, 10)),
                 seg("b", QRectF(30, 0, 10, 10))};

    // The first character takes the line's full 100 pixels by weight, while the second is placed
    // by its steps 4 to 5, from 40 to 60. The two boxes therefore overlap.
    QTest::newRow("supplementary ideograph in wide line falls back to steps")
        << line(10, {ch(kIdeograph, 0, 1), ch(kSupplementaryIdeograph, 4, 5)}) << QRectF(0, 0, 100, 10)
        << QList{seg(kIdeograph, QRectF(0, 0, 100, 10)), seg(kSupplementaryIdeograph, QRectF(40, 0, 20, 10))};

    // (0.9 + 0.5) / 2 is 0.7, although "b" spans six steps and "a" one; weighting by steps would
    // give about 0.56. The blank's 0.1 counts for neither word.
    QTest::newRow("confidence is the plain mean")
        << line(10, {ch("a", 0, 0, 0.9), ch("b", 1, 6, 0.5), ch(" ", 7, 7, 0.1), ch("c", 8, 8, 0.3)})
        << QRectF(0, 0, 100, 10)
        << QList{seg("ab", QRectF(0, 0, 70, 10), 0.7), seg("c", QRectF(80, 0, 10, 10), 0.3)};

    // Spaces inside an entry are dropped without ending the word, unlike an entry that is nothing
    // but a space.
    QTest::newRow("entry with surrounding spaces is trimmed")
        << line(10, {ch(" a", 0, 0), ch("b ", 1, 1)}) << QRectF(0, 0, 100, 10)
        << QList{seg("ab", QRectF(0, 0, 20, 10))};
}

void TestRapidWordSegmentation::segments()
{
    QFETCH(RapidRecResult, result);
    QFETCH(QRectF, lineRect);
    QFETCH(QList<RapidOcrWordSegment>, expected);

    const QList<RapidOcrWordSegment> actual = buildRapidOcrWordSegments(result, lineRect);

    const QString message = QStringLiteral("got  %1\nwant %2").arg(describe(actual), describe(expected));
    // The sizes are compared first, so that the loop can index both lists.
    QVERIFY2(actual.size() == expected.size(), qPrintable(message));
    for (qsizetype i = 0; i < actual.size(); ++i)
        QVERIFY2(sameSegment(actual.at(i), expected.at(i)), qPrintable(message));
}

// The tests use plain value types and no event loop, so no application object is made.
QTEST_APPLESS_MAIN(TestRapidWordSegmentation)
#include "tst_rapid_word_segmentation.moc"

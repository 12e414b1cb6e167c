/*
 * Reads rendered lines with the real recognition model and checks that cutting a line into pieces
 * changes neither its text nor, beyond a small tolerance, its word boxes. initTestCase loads the
 * model once and wraps it in readPiece, the callback that recognizeRapidLine uses to read an
 * image. wholeOrInPieces reads one crop twice, with the default width limit and with a narrow one,
 * and compares the results as text and as word segments. longLineCrop uses a line too long for the
 * default limit, so the text known beforehand is what it compares with.
 */
#include "recognize/line_pieces.h"
#include "recognize/rec_model.h"
#include "tokens/word_segmentation.h"
#include "real_models.h"
#include "rendered_page.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::testing::kRealRecDict;
using kelopane::testing::kRealRecModel;
using kelopane::testing::pixelFont;
using kelopane::testing::screenLine;

// Lines read in pieces with the real recognition model.
class TestRapidLinePiecesReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeOrInPieces_data();
    void wholeOrInPieces();
    void longLineCrop();

private:
    // readPiece holds a lambda that reaches model through this, so model must be loaded before the
    // first read. Being declared first, it is also destroyed last.
    RapidRecModel model;
    RapidPieceRecognizer readPiece;
};

void TestRapidLinePiecesReal::initTestCase()
{
    QString error;
    // Qt Test runs no test functions when initTestCase fails, so the tests below can count on a
    // loaded model.
    QVERIFY2(model.load(kRealRecModel, kRealRecDict, &error), qPrintable(error));
    readPiece = [this](const QImage &image, RapidRecResult *rec) { return model.recognize(image, rec, nullptr); };
}

void TestRapidLinePiecesReal::wholeOrInPieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("maxWidth");

    const QString prose = u"The morning train brings visitors from the coast to see the gardens and bridges"_s;
    const QString figures
        = u"Invoice 2026-0412: 3 items, total 148.90 EUR, due on 15 January (net 30 days)"_s;
    const QString mixed = u"今天下午天气很好 sunny day 我们一起去公园散步 the park is near 晚上见"_s;
    const QString dejaVu = u"DejaVu Sans"_s;
    QTest::newRow("prose in halves") << prose << dejaVu << 360;
    QTest::newRow("prose in thirds") << prose << dejaVu << 240;
    QTest::newRow("prose in short pieces") << prose << dejaVu << 150;
    QTest::newRow("figures in thirds") << figures << dejaVu << 240;
    QTest::newRow("figures in short pieces") << figures << dejaVu << 160;
    QTest::newRow("Chinese and Latin in thirds") << mixed << u"WenQuanYi Micro Hei"_s << 200;
}

// The same text and the same word boxes, give or take a recognition step.
void TestRapidLinePiecesReal::wholeOrInPieces()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, maxWidth);

    const QImage crop = screenLine(text, pixelFont(family, 14));
    // A crop no wider than maxWidth would need no cut, and the comparison would then prove
    // nothing.
    QVERIFY(crop.width() > maxWidth);
    RapidRecResult whole;
    RapidRecResult pieces;
    QVERIFY(recognizeRapidLine(crop, readPiece, &whole));
    QVERIFY(recognizeRapidLine(crop, readPiece, &pieces, maxWidth));
    // Comparing with the source text first separates a misreading by the model from a fault that
    // comes from cutting and joining.
    QCOMPARE(whole.text, text);
    QCOMPARE(pieces.text, whole.text);

    const QRectF lineRect(crop.rect());
    const QList<RapidOcrWordSegment> a = buildRapidOcrWordSegments(whole, lineRect);
    const QList<RapidOcrWordSegment> b = buildRapidOcrWordSegments(pieces, lineRect);
    QCOMPARE(b.size(), a.size());
    // The tolerance scales with the line height: a crop 20 px high lets each box edge move by 8
    // px.
    const double tolerance = crop.height() * 0.4;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QCOMPARE(b.at(i).text, a.at(i).text);
        QVERIFY2(qAbs(b.at(i).boundingBox.left() - a.at(i).boundingBox.left()) <= tolerance, qPrintable(a.at(i).text));
        QVERIFY2(qAbs(b.at(i).boundingBox.right() - a.at(i).boundingBox.right()) <= tolerance, qPrintable(a.at(i).text));
    }
}

// About 300 characters at 14 px, far past the cap at 48 px height.
void TestRapidLinePiecesReal::longLineCrop()
{
    QStringList words;
    const QStringList source = u"every summer the town holds a festival with music food and dancing "
                               "until late in the evening while boats drift toward the harbour"_s
                                   .split(u' ');
    // The 23 source words repeat in order, so i = 23 starts again at "every", until the joined
    // text has at least 300 characters.
    for (int i = 0; QStringList(words).join(u' ').size() < 300; ++i)
        words << source.at(i % source.size());
    const QString text = words.join(u' ');
    const QImage crop = screenLine(text, pixelFont(u"DejaVu Sans"_s, 14));
    // More than three times the widest piece means the line needs at least four pieces, so there
    // are several joins to get wrong.
    QVERIFY(crop.width() > 3 * rapidMaxPieceWidth(crop.height()));

    RapidRecResult rec;
    QVERIFY(recognizeRapidLine(crop, readPiece, &rec));
    QCOMPARE(rec.text, text);
    const QList<RapidOcrWordSegment> segments = buildRapidOcrWordSegments(rec, QRectF(crop.rect()));
    QCOMPARE(segments.size(), words.size());
    // The outer words must still reach the crop's ends, which shows that the columns of later
    // pieces were shifted to their place in the whole line.
    QVERIFY(segments.first().boundingBox.left() < 12);
    QVERIFY(segments.last().boundingBox.right() > crop.width() - 12);
}

QTEST_MAIN(TestRapidLinePiecesReal)
#include "tst_rapid_line_pieces_real.moc"

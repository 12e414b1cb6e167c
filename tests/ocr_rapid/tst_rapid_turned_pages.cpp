#include "page_families.h"
#include "plugin/provider_interfaces.h"
#include "rendered_page.h"
#include "token_texts.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <memory>

using namespace Qt::StringLiterals;

using kelopane::plugin::OcrProviderPlugin;
using kelopane::plugin::OcrToken;
using kelopane::testing::drawTexts;
using kelopane::testing::PageLook;
using kelopane::testing::pixelFont;
using kelopane::testing::stackedLines;
using kelopane::testing::textPage;
using kelopane::testing::tokenTexts;
using kelopane::testing::lineWords;
using kelopane::testing::turnedPage;

namespace {

const QString kModelDir = QStringLiteral(KELO_PANE_TEST_MODEL_DIR);
// The last test links just these files into an empty directory, which leaves the plugin without a
// direction classifier.
const QStringList kUprightModels = {u"ch_PP-OCRv4_det_infer.onnx"_s, u"ch_PP-OCRv4_rec_infer.onnx"_s,
                                    u"ppocr_keys_v1.txt"_s};
const PageLook kLook{QColor(0xf6, 0xf6, 0xf3), QColor(0x1c, 0x1c, 0x24)};

const QStringList kEnglish = {
    u"Order confirmation for March"_s,
    u"Thank you for your order at Kelo"_s,
    u"Order number 2026 ships on Monday"_s,
    u"Scan the code to follow your parcel"_s,
};
const QStringList kChinese = {u"感谢您的订购"_s, u"祝您生活愉快"_s, u"明天下午发货"_s};

QImage englishPage()
{
    return textPage(QSize(820, 300), stackedLines(kEnglish, QPoint(40, 30), 60), pixelFont(u"DejaVu Sans"_s, 28), kLook);
}

QImage chinesePage()
{
    return textPage(QSize(520, 260), stackedLines(kChinese, QPoint(40, 30), 70),
                    pixelFont(u"WenQuanYi Micro Hei"_s, 40), kLook);
}

// Maps a box of an upright page onto the same page turned clockwise by quarter turns.
QRectF turnedBox(const QRectF &box, const QSize &upright, int quarterTurns)
{
    // An odd number of quarter turns swaps the sides: 820x300 becomes 300x820, while a half turn
    // keeps the size.
    const QSize turned = quarterTurns % 2 ? upright.transposed() : upright;
    QTransform turn;
    // QTransform applies the step added last first, so a point is moved to the upright page's
    // centre, rotated, and moved to the turned page's centre. With one turn of an 820x300 page,
    // the corner (0, 0) goes to (-410, -150), then (150, -410), then (300, 0), which is the top
    // right corner.
    turn.translate(turned.width() / 2.0, turned.height() / 2.0);
    turn.rotate(90.0 * quarterTurns);
    turn.translate(-upright.width() / 2.0, -upright.height() / 2.0);
    return turn.mapRect(box);
}

// Chinese comes one token per character.
QString characters(const QStringList &lines)
{
    // Splitting on an empty string also yields an empty part at each end, which would add stray
    // bars if it were kept.
    return lines.join(QString()).split(QString(), Qt::SkipEmptyParts).join(u'|');
}

// Joins the tokens of each line without spaces, so callers strip spaces from the text they look
// for. The list grows to the highest lineIndex seen; an index that no token uses leaves an empty
// string, which still counts in the size.
QStringList lineTexts(const QList<OcrToken> &tokens)
{
    QStringList lines;
    for (const OcrToken &t : tokens) {
        if (t.lineIndex >= lines.size())
            lines.resize(t.lineIndex + 1);
        lines[t.lineIndex] += t.text;
    }
    return lines;
}

// One loader serves the whole process, so each call to instance() gives the same root object. It
// is built on first use, which is inside initTestCase.
QPluginLoader &pluginLoader()
{
    static QPluginLoader loader(QDir(QStringLiteral(KELO_PANE_PLUGIN_DIR)).filePath(u"kelo-pane-ocr-rapid"_s));
    return loader;
}

} // namespace

Q_DECLARE_METATYPE(QImage)

// Pages fed in sideways or upside down, and turned labels on upright pages,
// read through the built plugin with the real models and the direction
// classifier; and without the classifier, which reads upright text only.
class TestRapidTurnedPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void turnedPageReadsAsUpright_data();
    void turnedPageReadsAsUpright();
    void largeTiltedPageFedInSideways_data();
    void largeTiltedPageFedInSideways();
    void turnedLabelsAreLinesOfTheirOwn();
    void oneDigitCellsStayInTheirRows();
    void upsideDownBlockOnUprightPage();
    void withoutClassifierReadsUprightOnly();

private:
    // Takes the plugin as an argument so that a second instance can be read with as well as the
    // member ocr.
    QList<OcrToken> read(OcrProviderPlugin *ocr, const QImage &image);

    // Kept as a member because the directory is deleted with this object, and the environment
    // points into it during all the tests.
    std::unique_ptr<QTemporaryDir> cacheHome;
    // The loader's root object, seen through its interface; the tests do not delete it.
    OcrProviderPlugin *ocr = nullptr;
};

void TestRapidTurnedPages::initTestCase()
{
    // The environment is set before the plugin is first loaded, so nothing it looks up from then
    // on comes from the user's own cache or data directories.
    cacheHome = std::make_unique<QTemporaryDir>();
    QVERIFY(cacheHome->isValid());
    qputenv("XDG_CACHE_HOME", cacheHome->path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", cacheHome->filePath(u"data"_s).toLocal8Bit());
    qputenv("KELO_PANE_OCR_MODEL_DIR", kModelDir.toLocal8Bit());
    // Values inherited from the calling shell are dropped, so that the run does not depend on
    // them.
    for (const char *name : {"KELO_PANE_RAPID_DET_MODEL", "KELO_PANE_RAPID_REC_MODEL", "KELO_PANE_RAPID_REC_DICT"})
        qunsetenv(name);
    ocr = qobject_cast<OcrProviderPlugin *>(pluginLoader().instance());
    QVERIFY2(ocr, qPrintable(pluginLoader().errorString()));
    // The note starts with a text of its own, because an empty one could not show whether
    // isAvailable left it alone or cleared it.
    QString note = u"untouched"_s;
    QVERIFY(ocr->isAvailable(&note));
    QCOMPARE(note, u"untouched"_s);
}

QList<OcrToken> TestRapidTurnedPages::read(OcrProviderPlugin *plugin, const QImage &image)
{
    QList<OcrToken> tokens;
    QString error;
    // A failure is only logged here. The caller's comparison then fails on the tokens, with the
    // reason just above it in the test log.
    if (!plugin->recognize(image, &tokens, &error))
        qWarning("recognize failed: %s", qPrintable(error));
    return tokens;
}

void TestRapidTurnedPages::turnedPageReadsAsUpright_data()
{
    QTest::addColumn<QImage>("upright");
    QTest::addColumn<int>("quarterTurns");
    QTest::addColumn<QString>("expected");
    for (const int turns : {1, 2, 3})
        QTest::addRow("English, %d degrees", 90 * turns) << englishPage() << turns << lineWords(kEnglish);
    QTest::newRow("Chinese, 180 degrees") << chinesePage() << 2 << characters(kChinese);
    QTest::newRow("Chinese, 90 degrees") << chinesePage() << 1 << characters(kChinese);
}

// The turned page gives the tokens of the upright page: the same words, lines
// and word numbers, each box the upright box turned with the page.
void TestRapidTurnedPages::turnedPageReadsAsUpright()
{
    QFETCH(QImage, upright);
    QFETCH(int, quarterTurns);
    QFETCH(QString, expected);

    // The upright page is checked first, which tells a plain reading error from one caused by
    // turning. Since both readings must match the same expected text, their tokens can be paired
    // by index below.
    const QList<OcrToken> reference = read(ocr, upright);
    QCOMPARE(tokenTexts(reference), expected);
    const QImage turned = turnedPage(upright, quarterTurns);
    const QList<OcrToken> tokens = read(ocr, turned);
    QCOMPARE(tokenTexts(tokens), expected);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const OcrToken &t = tokens.at(i);
        const OcrToken &r = reference.at(i);
        QCOMPARE(t.lineIndex, r.lineIndex);
        QCOMPARE(t.wordIndex, r.wordIndex);
        QVERIFY2(QRectF(turned.rect()).contains(t.boundingBox), qPrintable(t.text));
        const QRectF want = turnedBox(r.boundingBox, upright.size(), quarterTurns);
        // A box may stick out of the wanted one by up to 6 pixels on each side, and must also
        // cover more than half of it both ways. For a wanted box of 100x30 the overlap has to
        // exceed 50 and 15, so a sliver inside the right area does not pass.
        const QRectF near = want.adjusted(-6, -6, 6, 6);
        QVERIFY2(near.contains(t.boundingBox) && t.boundingBox.intersected(want).width() * 2 > want.width()
                     && t.boundingBox.intersected(want).height() * 2 > want.height(),
                 qPrintable(u"%1 at %2,%3 %4x%5, upright turned %6,%7 %8x%9"_s.arg(t.text)
                                .arg(t.boundingBox.x()).arg(t.boundingBox.y()).arg(t.boundingBox.width())
                                .arg(t.boundingBox.height()).arg(want.x()).arg(want.y()).arg(want.width())
                                .arg(want.height())));
    }
}

void TestRapidTurnedPages::largeTiltedPageFedInSideways_data()
{
    QTest::addColumn<int>("quarterTurns");
    QTest::newRow("90 degrees") << 1;
    QTest::newRow("270 degrees") << 3;
}

// Over the detection cap, with every line found by the whole-page pass: the
// lines' boxes, which overlap on a tilted page fed in sideways, are not
// joined as pieces of tiles would be.
void TestRapidTurnedPages::largeTiltedPageFedInSideways()
{
    QFETCH(int, quarterTurns);
    QImage page;
    for (const page_families::Page &candidate : page_families::benchmarkPages()) {
        if (candidate.family == u"tilted 10 degrees"_s && candidate.name == u"-10 degrees"_s)
            page = candidate.image;
    }
    // The page is picked by its family and name; if either is renamed, the image stays null and
    // the test stops here.
    QVERIFY(!page.isNull());
    const QString expected = tokenTexts(read(ocr, page));
    // Two empty or very short readings would compare equal, so the upright reading has to be a
    // long one first.
    QVERIFY(expected.size() > 500);
    QCOMPARE(tokenTexts(read(ocr, turnedPage(page, quarterTurns))), expected);
}

// A label written up the left margin and one written down the right margin
// of an upright page: each is read as a line of its own, the body as before.
void TestRapidTurnedPages::turnedLabelsAreLinesOfTheirOwn()
{
    const QFont font = pixelFont(u"DejaVu Sans"_s, 26);
    const QSize size(1000, 420);
    QImage page = textPage(size, stackedLines(kEnglish, QPoint(110, 60), 70), font, kLook);
    const QString up = u"Revenue 2026"_s;
    const QString down = u"Quarterly notes"_s;
    // Text turned by -90 degrees runs upward from its origin. Starting at 40 plus the text's width
    // makes it end 40 pixels below the page's top.
    const int upWidth = QFontMetrics(font).horizontalAdvance(up);
    {
        // The inner scope ends the painter before the page is read.
        QPainter painter(&page);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(kLook.ink);
        painter.translate(60, 40 + upWidth);
        painter.rotate(-90);
        painter.drawText(0, 0, up);
        // Without the reset, the second label's translation would be applied in the turned
        // coordinates of the first.
        painter.resetTransform();
        painter.translate(size.width() - 60, 40);
        painter.rotate(90);
        painter.drawText(0, 0, down);
    }

    const QList<OcrToken> tokens = read(ocr, page);
    const QStringList lines = lineTexts(tokens);
    QVERIFY2(lines.contains(QString(up).remove(u' ')), qPrintable(lines.join(u" / ")));
    QVERIFY2(lines.contains(QString(down).remove(u' ')), qPrintable(lines.join(u" / ")));
    for (const QString &line : kEnglish)
        QVERIFY2(lines.contains(QString(line).remove(u' ')), qPrintable(lines.join(u" / ")));
    // Four body lines and two labels make six, so a label that was split in two or an extra line
    // fails here.
    QCOMPARE(lines.size(), kEnglish.size() + 2);

    // The label's words lie in the margin it was written in, one above the other.
    for (const OcrToken &t : tokens) {
        // Words that also occur in the body are skipped, since their text does not tell where they
        // stand: "2026" is in both the label and the order number line.
        if (!up.contains(t.text) || kEnglish.join(u' ').contains(t.text))
            continue;
        // The body starts at x 110, and a word turned on its side is taller than it is wide.
        QVERIFY2(t.boundingBox.right() < 110 && t.boundingBox.height() > t.boundingBox.width(), qPrintable(t.text));
    }
}

// A table without rules in 24-pixel sans: each one-digit quantity stands in
// a box taller than wide, as a turned label's, but it is one line high and is
// read in its row.
void TestRapidTurnedPages::oneDigitCellsStayInTheirRows()
{
    const QList<QStringList> rows = {{u"Item"_s, u"Qty"_s, u"Price"_s, u"Total"_s},
                                     {u"Coffee beans"_s, u"2"_s, u"12.50"_s, u"25.00"_s},
                                     {u"Paper filters"_s, u"100"_s, u"0.05"_s, u"5.00"_s},
                                     {u"Milk frother"_s, u"1"_s, u"39.90"_s, u"39.90"_s},
                                     {u"Espresso cups"_s, u"6"_s, u"4.20"_s, u"25.20"_s}};
    const int columns[] = {60, 480, 700, 940};
    QList<kelopane::testing::PageText> texts;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 4; ++c)
            texts << kelopane::testing::PageText{rows[r][c], QPoint(columns[c], 40 + int(r) * 60)};
    }
    const QImage page = textPage(QSize(1200, 420), texts, pixelFont(u"DejaVu Sans"_s, 24));

    const QStringList lines = lineTexts(read(ocr, page));
    QCOMPARE(lines.size(), rows.size());
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QString start = QString(rows[r][0]).remove(u' ') + rows[r][1];
        QVERIFY2(lines.at(r).startsWith(start), qPrintable(lines.join(u" / ")));
    }
}

// A block of two lines printed upside down below upright ones is read turned
// back, from its bottom line up, and its words' boxes run from right to left.
void TestRapidTurnedPages::upsideDownBlockOnUprightPage()
{
    const QFont font = pixelFont(u"DejaVu Sans"_s, 28);
    QImage page = textPage(QSize(820, 440), stackedLines(kEnglish, QPoint(40, 30), 60), font, kLook);
    const QStringList turned{u"Kind regards from the team"_s, u"See you next week"_s};
    const QImage block = textPage(QSize(700, 120), stackedLines(turned, QPoint(5, 5), 60), font, kLook);
    // The temporary painter ends with this statement, so the page is complete before it is read. A
    // half turn keeps the block at 700x120, which fits below the upright lines, from y 290 to 410.
    QPainter(&page).drawImage(QPoint(40, 290), turnedPage(block, 2));

    const QList<OcrToken> tokens = read(ocr, page);
    QCOMPARE(tokenTexts(tokens), lineWords(kEnglish + turned));
    // The words of the block's last line, four for "See you next week", are the last four tokens.
    // The token just before them ends the block's first line.
    const QList<OcrToken> last = tokens.mid(tokens.size() - turned.last().split(u' ').size());
    for (qsizetype i = 1; i < last.size(); ++i)
        QVERIFY(last.at(i).boundingBox.center().x() < last.at(i - 1).boundingBox.center().x());
    // Upside down, the block's last line stands at its top.
    QVERIFY(last.first().boundingBox.top() < tokens.at(tokens.size() - last.size() - 1).boundingBox.top());
}

void TestRapidTurnedPages::withoutClassifierReadsUprightOnly()
{
    QTemporaryDir models;
    QVERIFY(models.isValid());
    for (const QString &name : kUprightModels)
        QVERIFY(QFile::link(QDir(kModelDir).filePath(name), models.filePath(name)));
    qputenv("KELO_PANE_OCR_MODEL_DIR", models.path().toLocal8Bit());
    QObject *root = pluginLoader().instance();
    // The loader would hand out the instance that already exists, so a fresh object of the same
    // class is made through its meta type. The plugin's class needs a default constructor for
    // this.
    const QMetaType type = root->metaObject()->metaType();
    QObject *object = static_cast<QObject *>(type.create());
    auto *plain = qobject_cast<OcrProviderPlugin *>(object);

    QString note;
    QVERIFY(plain->isAvailable(&note));
    // The plugin stays usable without the classifier but says so in the note, unlike in
    // initTestCase, where the note is left as it was.
    QVERIFY2(note.contains("will not be read"_L1), qPrintable(note));
    const QList<OcrToken> upright = read(plain, englishPage());
    const QList<OcrToken> withClassifier = read(ocr, englishPage());
    QCOMPARE(tokenTexts(upright), tokenTexts(withClassifier));
    // The boxes must be exactly equal, with no tolerance: on an upright page the classifier may
    // not move anything.
    for (qsizetype i = 0; i < upright.size(); ++i)
        QCOMPARE(upright.at(i).boundingBox, withClassifier.at(i).boundingBox);
    QVERIFY(tokenTexts(read(plain, turnedPage(englishPage(), 2))) != lineWords(kEnglish));
    // Must be the meta type that created the object; the loader knows nothing of this instance.
    type.destroy(object);
    qputenv("KELO_PANE_OCR_MODEL_DIR", kModelDir.toLocal8Bit());
}

QTEST_MAIN(TestRapidTurnedPages)
#include "tst_rapid_turned_pages.moc"

#include "document_pages.h"
#include "layout_pages.h"
#include "layout_score.h"
#include "plugin/provider_interfaces.h"
#include "recognize/recognize.h"

#include <QDir>
#include <QPluginLoader>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::plugin::OcrProviderPlugin;
using kelopane::plugin::OcrToken;
using layout_pages::LayoutPage;

Q_DECLARE_METATYPE(LayoutPage)

namespace {

// A line read with this share of its characters right is the line.
constexpr double kLineLikeness = 0.8;
// Share of the lines of a document page that may be missed in order.
constexpr double kMissedLines = 0.02;
constexpr double kPageAccuracy = 0.98;

// The tokens a line splits into: words at spaces, punctuation standing alone
// but for the marks that join a word (`2.50`, `Name:`).
QString expectedTokens(const QString &line)
{
    QStringList tokens;
    for (const QString &word : line.split(u' ', Qt::SkipEmptyParts)) {
        QString part;
        for (QChar u : word) {
            if ((!u.isPunct() && !u.isSymbol()) || kelopane::ocr_rapid::rapidIsJoiningMark(QString(u))) {
                part += u;
                continue;
            }
            if (!part.isEmpty())
                tokens << part;
            tokens << QString(u);
            part.clear();
        }
        if (!part.isEmpty())
            tokens << part;
    }
    return tokens.join(u'|');
}

// Token texts joined with "|", one entry per line number.
QStringList tokenLines(const QList<OcrToken> &tokens)
{
    QStringList lines;
    int line = -1;
    for (const OcrToken &t : tokens) {
        if (t.lineIndex != line) {
            lines << QString();
            line = t.lineIndex;
        }
        lines.last() += (lines.last().isEmpty() ? u""_s : u"|"_s) + t.text;
    }
    return lines;
}

} // namespace

class TestRapidLayoutPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readingOrder_data();
    void readingOrder();
    void documents_data();
    void documents();

private:
    OcrProviderPlugin *ocr = nullptr;
};

void TestRapidLayoutPages::initTestCase()
{
    qputenv("KELO_PANE_OCR_MODEL_DIR", KELO_PANE_TEST_MODEL_DIR);
    static QPluginLoader loader(QDir(QStringLiteral(KELO_PANE_PLUGIN_DIR)).filePath(u"kelo-pane-ocr-rapid"_s));
    ocr = qobject_cast<OcrProviderPlugin *>(loader.instance());
    QVERIFY2(ocr, qPrintable(loader.errorString()));
}

void TestRapidLayoutPages::readingOrder_data()
{
    QTest::addColumn<LayoutPage>("page");
    for (const LayoutPage &page : layout_pages::layoutPages())
        QTest::newRow(qPrintable(page.family)) << page;
}

// Each line of each block comes out whole and in order, one line number per
// line, its words left to right within the line's extent.
void TestRapidLayoutPages::readingOrder()
{
    QFETCH(LayoutPage, page);
    QList<OcrToken> tokens;
    QString error;
    QVERIFY2(ocr->recognize(page.image, &tokens, &error), qPrintable(error));

    QStringList expected;
    for (const QString &line : std::as_const(page.lines))
        expected << expectedTokens(line);
    QCOMPARE(tokenLines(tokens), expected);

    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const OcrToken &prev = tokens.at(i - 1);
        const OcrToken &t = tokens.at(i);
        if (t.lineIndex == prev.lineIndex)
            QVERIFY2(t.boundingBox.left() >= prev.boundingBox.right() - 2.0, qPrintable(t.text));
        QVERIFY(QRectF(page.image.rect()).contains(t.boundingBox));
    }
}

void TestRapidLayoutPages::documents_data()
{
    QTest::addColumn<LayoutPage>("page");
    for (const LayoutPage &page : layout_pages::documentPages())
        QTest::newRow(qPrintable(page.family)) << page;
}

// Printed pages are read column after column and table rows across: nearly
// every line comes out as a line of its own, in order, though recognition may
// miss a letter here and there.
void TestRapidLayoutPages::documents()
{
    QFETCH(LayoutPage, page);
    QList<OcrToken> tokens;
    QString error;
    QVERIFY2(ocr->recognize(page.image, &tokens, &error), qPrintable(error));

    QStringList lines;
    int line = -1;
    for (const OcrToken &t : std::as_const(tokens)) {
        if (t.lineIndex != line)
            lines << QString();
        line = t.lineIndex;
        lines.last() += t.text;
    }
    // The expected lines found, in order, each in the first later line that reads like it.
    qsizetype next = 0;
    QStringList missed;
    for (const QString &expected : std::as_const(page.lines)) {
        qsizetype at = next;
        while (at < lines.size() && characterAccuracy(expected, lines.at(at)) < kLineLikeness)
            ++at;
        if (at == lines.size()) {
            missed << expected;
            continue;
        }
        next = at + 1;
    }
    QVERIFY2(missed.size() <= page.lines.size() * kMissedLines, qPrintable(missed.join(u" | "_s)));
    QVERIFY2(characterAccuracy(page.lines.join(u' '), lines.join(u' ')) >= kPageAccuracy,
             qPrintable(lines.join(u'\n')));
}

QTEST_MAIN(TestRapidLayoutPages)
#include "tst_rapid_layout_pages.moc"

#include "layout_score.h"
#include "ocr_lines.h"
#include "page_families.h"
#include "plugin/provider_interfaces.h"

#include <QDir>
#include <QPluginLoader>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

using kelopane::plugin::OcrProviderPlugin;
using kelopane::plugin::OcrToken;

Q_DECLARE_METATYPE(page_families::Page)

namespace {

QString pastedText(const QList<OcrToken> &tokens)
{
    QStringList lines;
    for (const auto &line : kelopane::host::ocrLineSegments(tokens))
        lines << line.text;
    return lines.join(u'\n');
}

} // namespace

// Pages of the kinds users capture, read through the built plugin with the
// real models: small text on a 4K screen, a headline over small body text, a
// tight selection, text touching the edges, tilted pages and two columns.
class TestRapidPageFamilies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsPage_data();
    void readsPage();

private:
    OcrProviderPlugin *ocr = nullptr;
};

void TestRapidPageFamilies::initTestCase()
{
    qputenv("KELO_PANE_OCR_MODEL_DIR", QByteArray(KELO_PANE_TEST_MODEL_DIR));
    for (const char *name : {"KELO_PANE_RAPID_DET_MODEL", "KELO_PANE_RAPID_REC_MODEL", "KELO_PANE_RAPID_REC_DICT"})
        qunsetenv(name);
    static QPluginLoader loader(QDir(QStringLiteral(KELO_PANE_PLUGIN_DIR)).filePath(u"kelo-pane-ocr-rapid"_s));
    ocr = qobject_cast<OcrProviderPlugin *>(loader.instance());
    QVERIFY2(ocr, qPrintable(loader.errorString()));
}

void TestRapidPageFamilies::readsPage_data()
{
    QTest::addColumn<page_families::Page>("page");
    for (const page_families::Page &page : page_families::testPages())
        QTest::newRow(qPrintable(page.family + u": "_s + page.name)) << page;
}

void TestRapidPageFamilies::readsPage()
{
    QFETCH(page_families::Page, page);

    QList<OcrToken> tokens;
    QString error;
    QVERIFY2(ocr->recognize(page.image, &tokens, &error), qPrintable(error));

    QStringList lines;
    QList<QList<QRectF>> boxes;
    for (const OcrToken &t : std::as_const(tokens)) {
        QVERIFY(t.lineIndex == lines.size() - 1 || t.lineIndex == lines.size());
        if (t.lineIndex == lines.size()) {
            lines << QString();
            boxes << QList<QRectF>();
        }
        QCOMPARE(t.wordIndex, boxes.last().size());
        QVERIFY2(QRectF(page.image.rect()).contains(t.boundingBox), qPrintable(t.text));
        lines.last() += t.text + QLatin1Char(' ');
        boxes.last() << t.boundingBox;
    }
    // Columns side by side are read one after the other.
    const QStringList &expected = page.columnOrder.isEmpty() ? page.lines : page.columnOrder;
    QCOMPARE(lines.size(), expected.size());

    // A misread letter here and there is the recogniser's; a garbled, cut or
    // missing line is the page pipeline's.
    for (int i = 0; i < lines.size(); ++i) {
        const double lineAccuracy = characterAccuracy(expected.at(i), lines.at(i));
        QVERIFY2(lineAccuracy >= 0.95, qPrintable(u"line %1 reads \"%2\" for \"%3\""_s
                                                      .arg(i).arg(lines.at(i).trimmed(), expected.at(i))));
    }
    QVERIFY(characterAccuracy(expected.join(u' '), lines.join(u' ')) >= 0.98);

    // The text as pasted keeps the printed spaces: a misread word costs one
    // word, words run together cost all of them. The recogniser itself now
    // and then reads two short words as one; joining tokens without their
    // spaces loses far more than this allows.
    const QString pasted = pastedText(tokens);
    const double words = wordAccuracy(expected.join(u' '), pasted);
    QVERIFY2(words >= 0.7, qPrintable(u"words as printed %1 in:\n%2"_s.arg(words).arg(pasted)));

    // Words run left to right within a line and lines top to bottom, except
    // where the next column starts to the right of the previous one's line.
    for (int i = 0; i < boxes.size(); ++i) {
        for (int w = 1; w < boxes.at(i).size(); ++w)
            QVERIFY(boxes.at(i).at(w).center().x() > boxes.at(i).at(w - 1).center().x());
        if (i > 0)
            QVERIFY(boxes.at(i).first().center().y() > boxes.at(i - 1).first().center().y()
                    || (!page.columnOrder.isEmpty() && boxes.at(i).first().left() > boxes.at(i - 1).last().right()));
    }
}

QTEST_MAIN(TestRapidPageFamilies)
#include "tst_rapid_page_families.moc"

/*
 * Runs the detection model from disk on six lines of text drawn on one page image and compares its
 * boxes with the inked rectangle recorded for each drawn line. The first loop demands that some
 * box hold each line whole; the second demands that no box reach over two lines. Together they
 * rule out missed, cut and merged lines.
 */
#include "detect/det_model.h"
#include "real_models.h"
#include "rendered_page.h"

#include <QFileInfo>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::testing::InkedLine;
using kelopane::testing::kRealDetModel;
using kelopane::testing::pixelFont;
using kelopane::testing::screenPage;
using kelopane::testing::ScreenPage;

// The real detection model on a rendered screen.
class TestRapidDetModelReal : public QObject
{
    Q_OBJECT

private slots:
    void realModelFindsEveryLine();
};

void TestRapidDetModelReal::realModelFindsEveryLine()
{
    // QSKIP leaves the function, so without the model file the test counts as skipped and the load
    // below is not tried.
    if (!QFileInfo::exists(kRealDetModel))
        QSKIP("PP-OCRv4 detection model not installed");
    const QStringList lines{
        u"Hello World 2026"_s,
        u"kelo-pane 1.0.0 reads the text of a screenshot"_s,
        u"File  Edit  View  Help"_s,
        u"The quick brown fox jumps over the lazy dog."_s,
        u"0123456789 ()[]{} +-*/"_s,
        u"Settings > Appearance > Fonts"_s,
    };
    const ScreenPage page
        = screenPage(QSize(900, 290), lines, pixelFont(u"DejaVu Sans"_s, 22), QPoint(40, 30), 36);

    RapidDetModel detector;
    QString error;
    QVERIFY2(detector.load(kRealDetModel, &error), qPrintable(error));
    QList<QRect> boxes;
    QVERIFY2(detector.detect(page.image, &boxes, &error), qPrintable(error));

    for (const InkedLine &line : page.lines) {
        const bool contained = std::any_of(boxes.begin(), boxes.end(),
                                           [&](const QRect &b) { return b.contains(line.ink); });
        QVERIFY2(contained, qPrintable(line.text));
    }
    // A box that touches no line at all passes, because touched is 0 then; a box over two or more
    // lines fails.
    for (const QRect &box : boxes) {
        const auto touched = std::count_if(page.lines.begin(), page.lines.end(),
                                           [&](const InkedLine &l) { return box.intersects(l.ink); });
        QVERIFY2(touched <= 1, qPrintable(u"box %1,%2 %3x%4 spans %5 lines"_s
                                              .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                              .arg(touched)));
    }
}

QTEST_MAIN(TestRapidDetModelReal)
#include "tst_rapid_det_model_real.moc"

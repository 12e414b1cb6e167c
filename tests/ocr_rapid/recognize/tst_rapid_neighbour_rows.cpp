/*
 * Checks that rapidWithoutNeighbourRows clears strokes of the lines above and below out of a
 * line's crop while keeping the line's own marks. A string with one character per pixel row is
 * drawn by cropFrom, passed through the function, and turned back into such a string by rowsOf.
 * The crop goes in with one extra page row at the top and at the bottom, which show whether ink
 * runs on past the edge, and comes back without them.
 */
#include "recognize/neighbour_rows.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;

namespace {

constexpr int kWidth = 40;
// Off-white, so that rows painted over in plain white would be told from the real background.
const QRgb kPaper = qRgb(250, 248, 240);
const QRgb kInk = qRgb(30, 30, 40);

// An image of one row per character: "#" a row through letters (a stroke in
// every fourth column, as ink covers a line), "|" a row with ink in a few
// columns only (ascenders, descenders, an underscore), "." a blank row, "_" a
// transparent row past the padded page.
QImage cropFrom(const QString &rows)
{
    QImage crop(kWidth, int(rows.size()), QImage::Format_ARGB32);
    crop.fill(kPaper);
    for (int y = 0; y < rows.size(); ++y) {
        // Neither test in the loop below matches "_", so the row stays transparent.
        if (rows.at(y) == u'_')
            std::fill_n(reinterpret_cast<QRgb *>(crop.scanLine(y)), kWidth, qRgba(0, 0, 0, 0));
        for (int x = 2; x < kWidth - 2; ++x) {
            if ((rows.at(y) == u'#' && x % 4 == 0) || (rows.at(y) == u'|' && (x == 12 || x == 13)))
                crop.setPixel(x, y, kInk);
        }
    }
    return crop;
}

QString rowsOf(const QImage &crop)
{
    QString rows;
    for (int y = 0; y < crop.height(); ++y) {
        int ink = 0;
        for (int x = 0; x < crop.width(); ++x)
            ink += qGray(crop.pixel(x, y)) < 128 ? 1 : 0;
        // A "#" row has ink at columns 4, 8 and so on to 36, nine in all, and a "|" row has two,
        // so 4 parts them. A transparent row would count as ink, as qGray ignores alpha.
        rows += ink == 0 ? u'.' : (ink > 4 ? u'#' : u'|');
    }
    return rows;
}

} // namespace

class TestRapidNeighbourRows : public QObject
{
    Q_OBJECT

private slots:
    // Each crop with the page's row above and below it, its first and last character.
    void rows_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("read");
        QTest::newRow("margins as detected stay") << u"....##########...."_s << u"...##########..."_s;
        // Without the extra rows, five blank and two inked rows follow the ten of the line; four
        // are left, 0.4 of its height.
        QTest::newRow("next line's ascenders at the bottom edge go")
            << u"....##########.....|||"_s << u"...##########...."_s;
        QTest::newRow("ascenders close below the line go too")
            << u"....##########..|||"_s << u"...##########...."_s;
        QTest::newRow("last line's descenders at the top edge go")
            << u"||...##########...."_s << u"....##########..."_s;
        // The extra row below is blank, so the strokes end inside the crop and belong to this
        // line.
        QTest::newRow("an underscore ending at the edge stays")
            << u"....##########...||."_s << u"...##########...||"_s;
        QTest::newRow("past the page's end, nothing runs on")
            << u"....##########...||_"_s << u"...##########...||"_s;
        QTest::newRow("a dot above the letters, off the edge, stays")
            << u"|..|..##########...."_s << u"..|..##########..."_s;
        QTest::newRow("a second line of text at the edge stays")
            << u"...##########...#######"_s << u"..##########...######"_s;
        QTest::newRow("ink run on to the edge is the line's own")
            << u"...##########||||"_s << u"..##########|||"_s;
        // Both margins shrink from ten or more rows to four, though only the lower one holds a
        // neighbour's ink.
        QTest::newRow("blank rows past 0.4 of the ink's go beside a neighbour's strokes")
            << u"...........##########..........||"_s << u"....##########...."_s;
        QTest::newRow("blank rows alone stay") << u"...........##########..........."_s
                                               << u"..........##########.........."_s;
        QTest::newRow("no ink, no change") << u"........"_s << u"......"_s;
    }

    void rows()
    {
        QFETCH(QString, page);
        QFETCH(QString, read);
        QCOMPARE(rowsOf(rapidWithoutNeighbourRows(cropFrom(page))), read);
    }

    void paintsWithTheBackground()
    {
        const QImage read = rapidWithoutNeighbourRows(cropFrom(u"....##########..|||"_s));
        // The 19 rows drawn lose only the two extra ones: the strokes are painted over, not cut
        // off.
        QCOMPARE(read.height(), 17);
        QCOMPARE(read.pixel(12, read.height() - 1), kPaper);
    }
};

QTEST_GUILESS_MAIN(TestRapidNeighbourRows)
#include "tst_rapid_neighbour_rows.moc"

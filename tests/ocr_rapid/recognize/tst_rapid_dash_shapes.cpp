/*
 * Draws lines holding a bar of a chosen length and checks when readRapidDashesFromInk turns a read
 * hyphen into an en or em dash. The drawing and the reading are built together in one pass, so
 * each character's steps match its ink. Every row keeps the ink height at 31 rows, which leaves
 * the bar's length and its neighbours to decide.
 */
#include "recognize/dash_shapes.h"
#include "recognize/line_pieces.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

namespace {

struct DrawnLine
{
    QImage crop;
    RapidRecResult rec;
};

// Each character of text a block of ink on rows 10 to 40 (31 rows, the line's
// ink height), 12 columns wide and 2 apart; a space is 10 blank columns and
// the dash (a hyphen or a full-width one) a bar dashLength columns long on
// rows 24 to 26.
DrawnLine drawLine(const QString &text, int dashLength)
{
    DrawnLine drawn;
    // No character takes more than 14 columns and the dash takes dashLength + 2, so the line
    // always fits with a margin at its right.
    drawn.crop = QImage(20 + 14 * int(text.size()) + dashLength, 60, QImage::Format_ARGB32);
    drawn.crop.fill(Qt::white);
    QPainter painter(&drawn.crop);
    int x = 10;
    for (QChar u : text) {
        const bool dash = u == u'-' || u == u'－';
        const int width = u == u' ' ? 10 : dash ? dashLength : 12;
        if (dash)
            painter.fillRect(QRect(x, 24, width, 3), Qt::black);
        else if (u != u' ')
            painter.fillRect(QRect(x, 10, width, 31), Qt::black);
        // A space gets its columns too, though it has no ink. In "aa - aa" with a bar of 14, the
        // first space spans 38 to 47 and the dash 50 to 63.
        drawn.rec.chars.append(RapidRecChar{QString(u), x, x + width - 1, 0.9});
        x += width + 2;
    }
    drawn.rec.text = text;
    drawn.rec.timeSteps = drawn.crop.width();
    return drawn;
}

} // namespace

class TestRapidDashShapes : public QObject
{
    Q_OBJECT

private slots:
    void dashes_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("dashLength");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a hyphen's third of the height") << u"aa - aa"_s << 10 << u"aa - aa"_s;
        QTest::newRow("as long as the line is high") << u"aa - aa"_s << 29 << u"aa — aa"_s;
        QTest::newRow("between a stop and a word") << u"a.-aa"_s << 29 << u"a.—aa"_s;
        // 14 of 31 rows is about 0.45 of the height; 11, about 0.35, must still stay a hyphen.
        QTest::newRow("half as long as the line is high, set apart") << u"aa - aa"_s << 14 << u"aa – aa"_s;
        QTest::newRow("a full-width hyphen read for an en dash") << u"aa － aa"_s << 14 << u"aa – aa"_s;
        // Same bar as in the two rows above, but without spaces around it.
        QTest::newRow("an en dash's length joining words stays") << u"aa-aa"_s << 14 << u"aa-aa"_s;
        QTest::newRow("shorter than a small letter stays") << u"aa - aa"_s << 11 << u"aa - aa"_s;
        QTest::newRow("ink of more than one mark") << u"aa - aa"_s << 40 << u"aa - aa"_s;
        QTest::newRow("beside another mark") << u"a ->"_s << 29 << u"a ->"_s;
    }

    void dashes()
    {
        QFETCH(QString, read);
        QFETCH(int, dashLength);
        QFETCH(QString, expected);
        DrawnLine drawn = drawLine(read, dashLength);
        kelopane::ocr_rapid::readRapidDashesFromInk(kelopane::ocr_rapid::rapidLineInk(drawn.crop), &drawn.rec);
        QCOMPARE(drawn.rec.text, expected);
        // The characters must carry the new dash as well, so changing rec.text alone fails here.
        QCOMPARE(kelopane::ocr_rapid::rapidRecText(drawn.rec.chars), expected);
    }
};

QTEST_MAIN(TestRapidDashShapes)
#include "tst_rapid_dash_shapes.moc"

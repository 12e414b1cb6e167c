#include "recognize/line_pieces.h"
#include "recognize/slash_shapes.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

namespace {

// A 60-row crop: letters are blocks 10 columns wide from row 10 down to the
// baseline, row 40, two before the marks and two after them. The marks are
// drawn from a string: `/` a stroke 3 px wide from row 44 up to row 10
// leaning 10 columns right, `.` a 5 px block on the baseline, `:` two of
// them, `-` a bar at mid height, `|` an upright stroke as tall as a slash.
// Each drawn mark takes 12 columns; the characters read over the marks are
// given as `read`, sharing the marks' columns evenly.
RapidRecResult drawnLine(const QString &drawn, const QString &read, QImage *crop)
{
    constexpr int kLetter = 10;
    constexpr int kCell = 12;
    *crop = QImage(4 * (kLetter + 4) + kCell * int(drawn.size()) + 20, 60, QImage::Format_ARGB32);
    crop->fill(Qt::white);
    QPainter painter(crop);
    painter.setRenderHint(QPainter::Antialiasing, false);
    RapidRecResult rec;
    int x = 6;
    const auto letter = [&] {
        painter.fillRect(QRect(x, 10, kLetter, 31), Qt::black);
        rec.chars.append({u"a"_s, x, x + kLetter - 1, 0.9});
        x += kLetter + 4;
    };
    letter();
    letter();
    const int marksFirst = x;
    for (const QChar mark : drawn) {
        if (mark == u'/') {
            painter.setPen(QPen(Qt::black, 3));
            painter.drawLine(x + 1, 43, x + 10, 11);
        } else if (mark == u'.') {
            painter.fillRect(QRect(x + 2, 36, 5, 5), Qt::black);
        } else if (mark == u':') {
            painter.fillRect(QRect(x + 2, 24, 5, 5), Qt::black);
            painter.fillRect(QRect(x + 2, 36, 5, 5), Qt::black);
        } else if (mark == u'-') {
            painter.fillRect(QRect(x + 1, 25, 10, 3), Qt::black);
        } else if (mark == u'|') {
            painter.fillRect(QRect(x + 4, 10, 3, 35), Qt::black);
        }
        x += kCell;
    }
    const int share = (x - marksFirst) / int(read.size());
    for (qsizetype k = 0; k < read.size(); ++k)
        rec.chars.append({QString(read.at(k)), marksFirst + int(k) * share, marksFirst + int(k + 1) * share - 1, 0.9});
    x += 2;
    letter();
    letter();
    rec.timeSteps = crop->width();
    rec.text = kelopane::ocr_rapid::rapidRecText(rec.chars);
    return rec;
}

} // namespace

class TestRapidSlashShapes : public QObject
{
    Q_OBJECT

private slots:
    void marks_data()
    {
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two slashes read as one") << u"//"_s << u"/"_s << u"aa//aa"_s;
        QTest::newRow("stop before a slash read as none") << u"./"_s << u"/"_s << u"aa./aa"_s;
        QTest::newRow("stop read as a hyphen") << u"./"_s << u"-/"_s << u"aa./aa"_s;
        QTest::newRow("two stops read as one") << u"../"_s << u"./"_s << u"aa../aa"_s;
        QTest::newRow("three slashes read as two") << u"///"_s << u"//"_s << u"aa///aa"_s;
        QTest::newRow("one slash stays") << u"/"_s << u"/"_s << u"aa/aa"_s;
        QTest::newRow("two slashes read as two stay") << u"//"_s << u"//"_s << u"aa//aa"_s;
        QTest::newRow("a hyphen stays") << u"-"_s << u"-"_s << u"aa-aa"_s;
        QTest::newRow("a colon's dots are no stops") << u":/"_s << u"/"_s << u"aa/aa"_s;
        QTest::newRow("an upright stroke is no slash") << u"|/"_s << u"/"_s << u"aa/aa"_s;
        QTest::newRow("no slash is added beside stops") << u"/."_s << u"."_s << u"aa.aa"_s;
        QTest::newRow("three stops read as two") << u"..."_s << u".."_s << u"aa...aa"_s;
    }

    void marks()
    {
        QFETCH(QString, drawn);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        QImage crop;
        RapidRecResult rec = drawnLine(drawn, read, &crop);
        kelopane::ocr_rapid::readRapidSlashesFromInk(crop, kelopane::ocr_rapid::rapidLineInk(crop), &rec);
        QCOMPARE(rec.text, expected);
        // Each mark read off the ink lies on its own columns, left to right.
        for (qsizetype i = 1; i < rec.chars.size(); ++i)
            QVERIFY2(rec.chars.at(i - 1).startStep < rec.chars.at(i).startStep, qPrintable(rec.text));
    }

    // Beside CJK text a run of stops is an ellipsis set at mid height, which
    // the line's baseline says nothing of.
    void stopsBesideCjkStay()
    {
        QImage crop;
        RapidRecResult rec = drawnLine(u"..."_s, u".."_s, &crop);
        for (RapidRecChar &c : rec.chars) {
            if (c.text == u"a"_s)
                c.text = u"活"_s;
        }
        rec.text = kelopane::ocr_rapid::rapidRecText(rec.chars);
        kelopane::ocr_rapid::readRapidSlashesFromInk(crop, kelopane::ocr_rapid::rapidLineInk(crop), &rec);
        QCOMPARE(rec.text, u"活活..活活"_s);
    }

    // Time steps the characters were not yet moved onto crop columns from say nothing of their ink.
    void stepsOffTheColumnsLeaveItAlone()
    {
        QImage crop;
        RapidRecResult rec = drawnLine(u"//"_s, u"/"_s, &crop);
        rec.timeSteps = crop.width() / 4;
        kelopane::ocr_rapid::readRapidSlashesFromInk(crop, kelopane::ocr_rapid::rapidLineInk(crop), &rec);
        QCOMPARE(rec.text, u"aa/aa"_s);
    }
};

QTEST_MAIN(TestRapidSlashShapes)
#include "tst_rapid_slash_shapes.moc"

#include "recognize/line_pieces.h"
#include "recognize/stroke_slashes.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

namespace {

// Letters as blocks of ink on rows 10 to 40 (the line's ink height), 12
// columns wide and 3 apart; the stroke read as `read` a 3 column wide
// parallelogram on rows 12 to 40 whose top stands `shift` columns right of
// its bottom, then another letter; besideBowl puts the lower part of a
// letter in the stroke's columns, left of it.
QImage drawLine(const QString &read, int shift, bool besideBowl, RapidRecResult *rec)
{
    QImage crop(100, 60, QImage::Format_ARGB32);
    crop.fill(Qt::white);
    QPainter painter(&crop);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.fillRect(QRect(10, 10, 12, 31), Qt::black);
    rec->chars.append(RapidRecChar{u"a"_s, 10, 21, 0.9});
    const int left = 45 + std::max(0, -shift);
    painter.drawPolygon(QPolygon({QPoint(left + shift, 12), QPoint(left + shift + 3, 12), QPoint(left + 3, 40),
                                  QPoint(left, 40)}));
    int first = std::min(left, left + shift);
    // The lower part of the letter before, drawn into the stroke's columns.
    if (besideBowl) {
        painter.fillRect(QRect(left - 16, 28, 13, 13), Qt::black);
        first = left - 16;
    }
    rec->chars.append(RapidRecChar{read, first, std::max(left, left + shift) + 3, 0.9});
    painter.fillRect(QRect(70, 10, 12, 31), Qt::black);
    rec->chars.append(RapidRecChar{u"b"_s, 70, 81, 0.9});
    rec->text = u"a"_s + read + u"b"_s;
    rec->timeSteps = crop.width();
    return crop;
}

} // namespace

class TestRapidStrokeSlashes : public QObject
{
    Q_OBJECT

private slots:
    // A stroke read as l, I or |, by the way its ink leans.
    void slashes_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("besideBowl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a slash read as l") << u"l"_s << 12 << false << u"a/b"_s;
        QTest::newRow("a slash read as I") << u"I"_s << 12 << false << u"a/b"_s;
        QTest::newRow("a backslash read as l") << u"l"_s << -12 << false << u"a\\b"_s;
        QTest::newRow("an upright l stays") << u"l"_s << 0 << false << u"alb"_s;
        QTest::newRow("an italic l stays") << u"l"_s << 5 << false << u"alb"_s;
        QTest::newRow("an upright l with a letter's ink in its columns stays") << u"l"_s << 0 << true << u"alb"_s;
        QTest::newRow("a leaning stroke read as another letter stays") << u"t"_s << 12 << false << u"atb"_s;
    }

    void slashes()
    {
        QFETCH(QString, read);
        QFETCH(int, shift);
        QFETCH(bool, besideBowl);
        QFETCH(QString, expected);
        RapidRecResult rec;
        const QImage crop = drawLine(read, shift, besideBowl, &rec);
        kelopane::ocr_rapid::readRapidSlashStrokes(crop, kelopane::ocr_rapid::rapidLineInk(crop), &rec);
        QCOMPARE(rec.text, expected);
    }
};

QTEST_MAIN(TestRapidStrokeSlashes)
#include "tst_rapid_stroke_slashes.moc"

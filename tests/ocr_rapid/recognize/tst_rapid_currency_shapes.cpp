#include "recognize/currency_shapes.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecResult;

namespace {

// The first character's ink drawn as blocks in columns 10 to 21, rows 10 to
// 40 of a 60-row crop, then two digits of 10 columns 3 apart (or two letters).
QImage drawSign(const QString &shape)
{
    QImage crop(60, 60, QImage::Format_ARGB32);
    crop.fill(Qt::white);
    QPainter painter(&crop);
    const auto ink = [&painter](int left, int top, int right, int bottom) {
        painter.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), Qt::black);
    };
    if (shape == u"pound"_s) {
        ink(13, 10, 15, 40); // stem
        ink(11, 24, 18, 26); // crossbar
        ink(10, 38, 21, 40); // bar along the baseline
    } else if (shape == u"f"_s || shape == u"serif f"_s) {
        ink(13, 10, 15, 40);
        ink(13, 10, 21, 12); // hook
        ink(10, 20, 19, 22); // crossbar
        if (shape == u"serif f"_s)
            ink(11, 38, 17, 40); // foot serif
    } else if (shape == u"stem and foot"_s) {
        // A serif f whose hook and crossbar its neighbours' columns took.
        ink(13, 10, 15, 40);
        ink(11, 38, 17, 40);
    } else if (shape == u"E"_s) {
        ink(10, 10, 12, 40);
        ink(10, 10, 21, 12);
        ink(10, 24, 19, 26);
        ink(10, 38, 21, 40);
    } else if (shape == u"euro"_s) {
        ink(12, 12, 14, 38); // round back
        ink(13, 10, 21, 12);
        ink(13, 38, 21, 40);
        ink(10, 20, 19, 21); // bars
        ink(10, 28, 19, 29);
    }
    ink(25, 10, 34, 40);
    ink(38, 10, 47, 40);
    return crop;
}

RapidRecResult readAs(const QString &first, const QString &rest, int width)
{
    RapidRecResult rec;
    rec.timeSteps = width;
    rec.chars = {{first, 10, 21, 0.9}, {rest.left(1), 25, 34, 0.9}, {rest.mid(1, 1), 38, 47, 0.9}};
    rec.text = first + rest;
    return rec;
}

} // namespace

class TestRapidCurrencyShapes : public QObject
{
    Q_OBJECT

private slots:
    void signs_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pound sign read as f") << u"pound"_s << u"f"_s << u"12"_s << u"£12"_s;
        QTest::newRow("f before digits stays") << u"f"_s << u"f"_s << u"12"_s << u"f12"_s;
        QTest::newRow("serif f before digits stays") << u"serif f"_s << u"f"_s << u"12"_s << u"f12"_s;
        QTest::newRow("an f's foot narrower than a digit stays") << u"stem and foot"_s << u"f"_s << u"12"_s
                                                                 << u"f12"_s;
        QTest::newRow("euro sign read as E") << u"euro"_s << u"E"_s << u"12"_s << u"€12"_s;
        QTest::newRow("E before digits stays") << u"E"_s << u"E"_s << u"12"_s << u"E12"_s;
        QTest::newRow("a pound shape before letters stays f") << u"pound"_s << u"f"_s << u"ab"_s << u"fab"_s;
    }

    void signs()
    {
        QFETCH(QString, shape);
        QFETCH(QString, read);
        QFETCH(QString, rest);
        QFETCH(QString, expected);
        const QImage crop = drawSign(shape);
        RapidRecResult rec = readAs(read, rest, crop.width());
        kelopane::ocr_rapid::readRapidCurrencySigns(crop, &rec);
        QCOMPARE(rec.text, expected);
        QCOMPARE(rec.chars.first().text, expected.left(1));
    }

    // Steps not yet on crop columns say nothing of the ink under them.
    void stepsOffTheColumnsLeaveItAlone()
    {
        const QImage crop = drawSign(u"pound"_s);
        RapidRecResult rec = readAs(u"f"_s, u"12"_s, crop.width() / 4);
        kelopane::ocr_rapid::readRapidCurrencySigns(crop, &rec);
        QCOMPARE(rec.text, u"f12"_s);
    }
};

QTEST_MAIN(TestRapidCurrencyShapes)
#include "tst_rapid_currency_shapes.moc"

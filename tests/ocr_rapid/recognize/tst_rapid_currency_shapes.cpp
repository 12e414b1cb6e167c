#include "recognize/currency_shapes.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecResult;

namespace {

// A sign's ink drawn as blocks in columns left to left + 11, rows 10 to 40
// of a 60-row crop; a digit is a block of 10 columns.
void drawShape(QPainter *painter, const QString &shape, int left)
{
    const auto ink = [painter, left](int x0, int top, int x1, int bottom) {
        painter->fillRect(QRect(QPoint(left + x0 - 10, top), QPoint(left + x1 - 10, bottom)), Qt::black);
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
    } else if (shape == u"digit"_s) {
        ink(10, 10, 19, 40);
    }
}

// The first character's shape in columns 10 to 21, then two digits of 10
// columns 3 apart (or two letters).
QImage drawSign(const QString &shape)
{
    QImage crop(60, 60, QImage::Format_ARGB32);
    crop.fill(Qt::white);
    QPainter painter(&crop);
    drawShape(&painter, shape, 10);
    drawShape(&painter, u"digit"_s, 25);
    drawShape(&painter, u"digit"_s, 38);
    return crop;
}

// Three digits of 10 columns 3 apart from column 10, then the shape 3 after them.
QImage drawAmountThenSign(const QString &shape)
{
    QImage crop(80, 60, QImage::Format_ARGB32);
    crop.fill(Qt::white);
    QPainter painter(&crop);
    for (const int left : {10, 23, 36})
        drawShape(&painter, u"digit"_s, left);
    drawShape(&painter, shape, 49);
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

    // A sign after its amount: read as a letter, or read as nothing, its ink
    // then in the last digit's columns.
    void signAfterAmount_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("euro sign read as E") << u"euro"_s << u"123E"_s << u"123€"_s;
        QTest::newRow("euro sign read as e") << u"euro"_s << u"123e"_s << u"123€"_s;
        QTest::newRow("euro sign read as f") << u"euro"_s << u"123f"_s << u"123€"_s;
        QTest::newRow("an f after digits stays") << u"f"_s << u"123f"_s << u"123f"_s;
        QTest::newRow("a serif f after digits stays") << u"serif f"_s << u"123f"_s << u"123f"_s;
        QTest::newRow("an E after digits stays") << u"E"_s << u"123E"_s << u"123E"_s;
        QTest::newRow("a euro shape going on into a word stays") << u"euro"_s << u"123eb"_s << u"123eb"_s;
        QTest::newRow("euro sign read as nothing") << u"euro"_s << u"123"_s << u"123€"_s;
        QTest::newRow("a wide last digit without the bars stays") << u"digit"_s << u"123"_s << u"123"_s;
    }

    void signAfterAmount()
    {
        QFETCH(QString, shape);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        const QImage crop = drawAmountThenSign(shape);
        RapidRecResult rec;
        rec.timeSteps = crop.width();
        // Read as nothing, the sign's ink is the last digit's; a letter read
        // after the sign stands beyond the crop's ink.
        const QList<std::pair<int, int>> spans = read.size() == 3
            ? QList<std::pair<int, int>>{{10, 19}, {23, 32}, {36, 60}}
            : QList<std::pair<int, int>>{{10, 19}, {23, 32}, {36, 45}, {49, 60}, {64, 70}};
        for (qsizetype i = 0; i < read.size(); ++i)
            rec.chars.append({QString(read.at(i)), spans.at(i).first, spans.at(i).second, 0.9});
        rec.text = read;
        kelopane::ocr_rapid::readRapidCurrencySigns(crop, &rec);
        QCOMPARE(rec.text, expected);
    }

    void signReadAsNothingBeforeAmount()
    {
        QImage crop(80, 60, QImage::Format_ARGB32);
        crop.fill(Qt::white);
        QPainter painter(&crop);
        drawShape(&painter, u"euro"_s, 10);
        for (const int left : {25, 38, 51})
            drawShape(&painter, u"digit"_s, left);
        painter.end();
        RapidRecResult rec;
        rec.timeSteps = crop.width();
        rec.chars = {{u"1"_s, 10, 34, 0.9}, {u"2"_s, 38, 47, 0.9}, {u"3"_s, 51, 60, 0.9}};
        rec.text = u"123"_s;
        kelopane::ocr_rapid::readRapidCurrencySigns(crop, &rec);
        QCOMPARE(rec.text, u"€123"_s);
        QCOMPARE(rec.chars.at(1).startStep, 25);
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

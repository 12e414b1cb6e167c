#include "recognize/line_pieces.h"
#include "recognize/quote_shapes.h"
#include "recognize/stop_shapes.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

namespace {

// Each letter of text a block of ink on rows 10 to 40 (the line's ink
// height), 12 columns wide and 3 apart, a space 10 blank columns; each quote
// read one stroke (two for a double one) 3 columns wide on rows 10 to 19,
// drawn upright, leaning (its bottom 3 columns left of its top), as tall as
// the letters, or leaning low on rows 31 to 40, where a comma stands.
QImage drawLine(const QString &text, const QString &drawn, RapidRecResult *rec)
{
    QImage crop(20 + 15 * int(text.size()), 60, QImage::Format_ARGB32);
    crop.fill(Qt::white);
    QPainter painter(&crop);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const int top = drawn == u"low"_s ? 31 : 10;
    const auto stroke = [&](int left, int bottom) {
        const int shift = drawn == u"leaning"_s || drawn == u"low"_s ? 3 : 0;
        painter.drawPolygon(QPolygon({QPoint(left + shift, top), QPoint(left + shift + 3, top),
                                      QPoint(left + 3, bottom), QPoint(left, bottom)}));
    };
    int x = 10;
    for (QChar u : text) {
        const bool quote = QStringView(u"'\"‘’“”"_s).contains(u);
        const bool doubled = QStringView(u"\"“”"_s).contains(u);
        const int width = u == u' ' ? 10 : quote ? (doubled ? 12 : 6) : 12;
        const int bottom = drawn == u"tall"_s || drawn == u"low"_s ? 40 : 19;
        if (quote) {
            stroke(x, bottom);
            if (doubled)
                stroke(x + 6, bottom);
        } else if (u != u' ') {
            painter.fillRect(QRect(x, 10, width, 31), Qt::black);
        }
        rec->chars.append(RapidRecChar{QString(u), x, x + width - 1, 0.9});
        x += width + 3;
    }
    rec->text = text;
    rec->timeSteps = crop.width();
    return crop;
}

} // namespace

class TestRapidQuoteShapes : public QObject
{
    Q_OBJECT

private slots:
    void quotes_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leaning double quotes read straight") << u"a \"bc\" d"_s << u"leaning"_s << u"a “bc” d"_s;
        QTest::newRow("leaning single quotes read straight") << u"a 'bc' d"_s << u"leaning"_s << u"a ‘bc’ d"_s;
        QTest::newRow("an apostrophe between letters closes") << u"ab'c"_s << u"leaning"_s << u"ab’c"_s;
        QTest::newRow("a curly quote between letters keeps its way") << u"ab‘cd’ e"_s << u"leaning"_s << u"ab‘cd’ e"_s;
        QTest::newRow("a curly quote turned the wrong way") << u"a ’bc‘"_s << u"leaning"_s << u"a ‘bc’"_s;
        QTest::newRow("upright quotes read curly") << u"a ‘bc' d"_s << u"upright"_s << u"a 'bc' d"_s;
        QTest::newRow("upright straight quotes stay") << u"a \"bc\" d"_s << u"upright"_s << u"a \"bc\" d"_s;
        QTest::newRow("a mark read twice opens past the other") << u"a “\"bc"_s << u"leaning"_s << u"a ““bc"_s;
        QTest::newRow("ink as tall as the letters is more than a quote")
            << u"a \"bc\" d"_s << u"tall"_s << u"a \"bc\" d"_s;
        QTest::newRow("a comma read as a quote is left as read") << u"ab\" c"_s << u"low"_s << u"ab\" c"_s;
    }

    void quotes()
    {
        QFETCH(QString, read);
        QFETCH(QString, drawn);
        QFETCH(QString, expected);
        RapidRecResult rec;
        const QImage crop = drawLine(read, drawn, &rec);
        kelopane::ocr_rapid::readRapidQuotesFromInk(crop, kelopane::ocr_rapid::rapidLineInk(crop), &rec);
        QCOMPARE(rec.text, expected);
        QCOMPARE(kelopane::ocr_rapid::rapidRecText(rec.chars), expected);
    }

    // The decoder's two double quotes over the ink of what is drawn: one
    // double quote's two strokes, each read as a quote (the first one's
    // columns perhaps from its letter's end on), are one quote; two quotes
    // drawn side by side stay two.
    void quoteReadTwice_data()
    {
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<bool>("readTwice");
        QTest::addColumn<bool>("fromLetter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one double quote read on each stroke") << u"ab\""_s << true << false << u"ab\""_s;
        QTest::newRow("the first stroke's quote from its letter's end")
            << u"ab\""_s << true << true << u"ab\""_s;
        QTest::newRow("an empty string's two quotes") << u"ab\"\""_s << false << false << u"ab\"\""_s;
    }

    void quoteReadTwice()
    {
        QFETCH(QString, drawn);
        QFETCH(bool, readTwice);
        QFETCH(bool, fromLetter);
        QFETCH(QString, expected);
        RapidRecResult rec;
        const QImage crop = drawLine(drawn, u"upright"_s, &rec);
        if (readTwice) {
            RapidRecChar &quote = rec.chars.last();
            RapidRecChar second = quote;
            second.startStep = quote.startStep + 6;
            quote.endStep = quote.startStep + 2;
            if (fromLetter)
                quote.startStep = rec.chars.at(rec.chars.size() - 2).endStep - 3;
            rec.chars.append(second);
        }
        kelopane::ocr_rapid::readRapidQuotesFromInk(crop, kelopane::ocr_rapid::rapidLineInk(crop), &rec);
        QCOMPARE(kelopane::ocr_rapid::rapidRecText(rec.chars), expected);
    }

    // A comma drawn low after what is drawn (rows 34 to 44, below the
    // letters' baseline on row 40), read: with the closing quote before it
    // as one quote over both, as a second quote, or as a quote alone.
    void commaAfterQuote_data()
    {
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("readAs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a quote and its comma read as one quote") << u"ab\""_s << u"one"_s << u"ab\","_s;
        QTest::newRow("a quote's comma read as a second quote") << u"ab\""_s << u"second"_s << u"ab\","_s;
        QTest::newRow("a single quote and its comma read as one") << u"ab'"_s << u"one"_s << u"ab',"_s;
        QTest::newRow("a comma alone read as a quote") << u"ab"_s << u"second"_s << u"ab\""_s;
        QTest::newRow("marks alone, as a speck, are left as read") << u"\""_s << u"one"_s << u"\""_s;
    }

    void commaAfterQuote()
    {
        QFETCH(QString, drawn);
        QFETCH(QString, readAs);
        QFETCH(QString, expected);
        RapidRecResult rec;
        QImage crop = drawLine(drawn, u"upright"_s, &rec);
        const int left = rec.chars.last().endStep + 3;
        QPainter painter(&crop);
        painter.fillRect(QRect(left, 34, 3, 11), Qt::black);
        painter.end();
        if (readAs == u"one"_s)
            rec.chars.last().endStep = left + 2;
        else
            rec.chars.append(RapidRecChar{u"\""_s, left, left + 2, 0.9});
        const auto ink = kelopane::ocr_rapid::rapidLineInk(crop);
        kelopane::ocr_rapid::readRapidQuotesFromInk(crop, ink, &rec);
        kelopane::ocr_rapid::readRapidCommasFromInk(ink, &rec);
        QCOMPARE(kelopane::ocr_rapid::rapidRecText(rec.chars), expected);
    }

    // Upright quote strokes 3 columns wide on rows 10 to 19 after two letters
    // of ink rows 10 to 40, at these columns from the first (6 apart are a
    // double quote's two, 14 a cell of a monospaced face), read one
    // character a stroke or, with fewer characters, each over them all.
    void strokesOfQuotes_data()
    {
        QTest::addColumn<QList<int>>("strokes");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three single quotes read as two doubles and a single")
            << QList<int>{0, 14, 28} << u"\"\"'"_s << u"ab'''"_s;
        QTest::newRow("three single quotes read as one double") << QList<int>{0, 14, 28} << u"\""_s << u"ab'''"_s;
        QTest::newRow("a double and a single quote read as two doubles")
            << QList<int>{0, 6, 20} << u"\"\""_s << u"ab\"'"_s;
        QTest::newRow("two double quotes a cell apart read as one") << QList<int>{0, 6, 14, 20} << u"\""_s
                                                                  << u"ab\"\""_s;
        QTest::newRow("a double quote read over as many strokes") << QList<int>{0, 14} << u"\""_s << u"ab\""_s;
    }

    void strokesOfQuotes()
    {
        QFETCH(QList<int>, strokes);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        RapidRecResult rec;
        QImage crop = drawLine(u"ab"_s, u"upright"_s, &rec);
        crop = crop.copy(0, 0, crop.width() + 60, crop.height());
        crop.fill(Qt::white);
        QPainter painter(&crop);
        for (const RapidRecChar &c : std::as_const(rec.chars))
            painter.fillRect(QRect(c.startStep, 10, 12, 31), Qt::black);
        const int first = rec.chars.last().endStep + 6;
        for (const int x : std::as_const(strokes))
            painter.fillRect(QRect(first + x, 10, 3, 10), Qt::black);
        painter.end();
        for (qsizetype k = 0; k < read.size(); ++k) {
            const bool overAll = read.size() < strokes.size();
            const int left = first + (overAll ? 0 : strokes.at(k));
            const int right = first + (overAll ? strokes.last() : strokes.at(k)) + 2;
            rec.chars.append(RapidRecChar{read.mid(k, 1), left, right, 0.9});
        }
        rec.timeSteps = crop.width();
        kelopane::ocr_rapid::readRapidQuotesFromInk(crop, kelopane::ocr_rapid::rapidLineInk(crop), &rec);
        QCOMPARE(kelopane::ocr_rapid::rapidRecText(rec.chars), expected);
    }
};

QTEST_MAIN(TestRapidQuoteShapes)
#include "tst_rapid_quote_shapes.moc"

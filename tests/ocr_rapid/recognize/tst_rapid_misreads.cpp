#include "recognize/curly_quotes.h"
#include "recognize/letter_zeros.h"

#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

namespace {

// One character per time step, as the recogniser gives them.
RapidRecResult readAs(const QString &text)
{
    RapidRecResult rec;
    for (qsizetype i = 0; i < text.size(); ++i)
        rec.chars.append({QString(text.at(i)), int(i), int(i), 0.9});
    rec.text = text;
    rec.timeSteps = int(text.size());
    return rec;
}

} // namespace

class TestRapidMisreads : public QObject
{
    Q_OBJECT

private slots:
    void zeros_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("capital word") << u"on 0ctober 12"_s << u"on October 12"_s;
        QTest::newRow("before a comma") << u"0ctober, 0ver"_s << u"October, Over"_s;
        QTest::newRow("capitals") << u"0RDER B0X"_s << u"ORDER BOX"_s;
        QTest::newRow("between small letters") << u"c0de"_s << u"code"_s;
        QTest::newRow("numbers stay") << u"10 2024 0.5"_s << u"10 2024 0.5"_s;
        QTest::newRow("ordinal and decade stay") << u"10th 1990s"_s << u"10th 1990s"_s;
        QTest::newRow("hexadecimal stays") << u"0xff 0b1010 0XFF"_s << u"0xff 0b1010 0XFF"_s;
        QTest::newRow("lengths stay") << u"0px 0em 0s"_s << u"0px 0em 0s"_s;
        QTest::newRow("mixed case after a zero stays") << u"0kHz"_s << u"0kHz"_s;
        QTest::newRow("between letters of two cases stays") << u"R0om"_s << u"R0om"_s;
        QTest::newRow("at a word's end stays") << u"MP0 ab0"_s << u"MP0 ab0"_s;
        QTest::newRow("CJK text stays") << u"第0章"_s << u"第0章"_s;
    }

    void zeros()
    {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        RapidRecResult rec = readAs(read);
        kelopane::ocr_rapid::readRapidZerosAsLetters(&rec);
        QCOMPARE(rec.text, expected);
        QString fromChars;
        for (const RapidRecChar &c : std::as_const(rec.chars))
            fromChars += c.text;
        QCOMPARE(fromChars, expected);
        QCOMPARE(rec.chars.size(), read.size());
    }

    void quotes_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("straight quote closing a curly one") << u"as “5G signalling\"),"_s << u"as “5G signalling”),"_s;
        QTest::newRow("two quotations") << u"“a\" and “b\""_s << u"“a” and “b”"_s;
        QTest::newRow("curly pair stays") << u"“a” \"b\""_s << u"“a” \"b\""_s;
        QTest::newRow("straight quotes alone stay") << u"say \"hi\" now"_s << u"say \"hi\" now"_s;
        QTest::newRow("quotation opened on a line before stays") << u"end\" of it"_s << u"end\" of it"_s;
    }

    void quotes()
    {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        RapidRecResult rec = readAs(read);
        kelopane::ocr_rapid::closeRapidCurlyQuotes(&rec);
        QCOMPARE(rec.text, expected);
    }
};

QTEST_MAIN(TestRapidMisreads)
#include "tst_rapid_misreads.moc"

/*
 * Checks the passes that mend a recognised line after decoding: zeros read for letters, straight
 * quotes closing curly ones, ligatures read as a lone f, words corrected by their shape or by
 * runner-up characters, and specks read as letters. The tests are table-driven: a row's compact
 * string becomes a RapidRecResult through readAs, onInk or withRivals, one pass changes it in
 * place, and the result is compared with the expected text. Where a test also joins the
 * characters, it proves that the pass kept the text and the character list in step. The word list
 * is loaded once in initTestCase and shared by the word shape rows that ask for it.
 */
#include "recognize/curly_quotes.h"
#include "recognize/letter_zeros.h"
#include "recognize/ligatures.h"
#include "recognize/speck_marks.h"
#include "recognize/word_list.h"
#include "recognize/word_shapes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecChar;
using kelopane::ocr_rapid::RapidRecResult;

namespace {

// One character per time step, as the recogniser gives them.
RapidRecResult readAs(const QString &text)
{
    RapidRecResult rec;
    // Counts UTF-16 units, so a character outside the basic plane would become two entries; the
    // rows keep to characters of one unit.
    for (qsizetype i = 0; i < text.size(); ++i)
        rec.chars.append({QString(text.at(i)), int(i), int(i), 0.9});
    rec.text = text;
    rec.timeSteps = int(text.size());
    return rec;
}

// Characters on their ink, side by side: "text:columns", and for a rival
// "text:columns:rival:score"; "_" is a space.
RapidRecResult onInk(const QString &description)
{
    RapidRecResult rec;
    int column = 0;
    for (const QString &entry : description.split(u' ')) {
        const QStringList parts = entry.split(u':');
        RapidRecChar c;
        c.text = parts.at(0) == u"_"_s ? u" "_s : parts.at(0);
        c.startStep = column;
        column += parts.at(1).toInt();
        // Steps are inclusive at both ends: after "i:5 n:10", an "f:12" covers columns 15 to 26
        // and the next character starts at 27.
        c.endStep = column - 1;
        c.confidence = 0.9;
        // Only an entry with all four parts sets a rival; one of two parts keeps the defaults.
        if (parts.size() == 4) {
            c.rival = parts.at(2);
            c.rivalScore = parts.at(3).toDouble();
        }
        rec.chars.append(c);
    }
    rec.text = kelopane::ocr_rapid::rapidRecText(rec.chars);
    rec.timeSteps = column;
    return rec;
}

// One character per time step; "x{Ys}" gives the x its runner-up Y scored s,
// as in "Js{S.12}".
RapidRecResult withRivals(const QString &description)
{
    RapidRecResult rec;
    for (qsizetype i = 0; i < description.size(); ++i) {
        // The step is the number of characters so far, not the index in the description, as the
        // braces take no time: in "Js{S.12}o" the o stands at index 8 but gets step 2.
        RapidRecChar c{QString(description.at(i)), int(rec.chars.size()), int(rec.chars.size()), 0.9};
        if (i + 1 < description.size() && description.at(i + 1) == u'{') {
            const qsizetype close = description.indexOf(u'}', i);
            c.rival = description.mid(i + 2, 1);
            // The score is what lies between the rival and the closing brace: for the s in
            // "Js{S.12}", i is 1 and close is 7, so three characters from index 4 give ".12", or
            // 0.12.
            c.rivalScore = description.mid(i + 3, close - i - 3).toDouble();
            // Leaves i on the closing brace, which the loop's own increment then passes.
            i = close;
        }
        rec.chars.append(c);
    }
    rec.text = kelopane::ocr_rapid::rapidRecText(rec.chars);
    rec.timeSteps = int(rec.chars.size());
    return rec;
}

// A short write counts as a failure. The file is closed when it goes out of scope, so the word
// list can be read from it right after the call.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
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
        // A zero that starts a hexadecimal or binary prefix has a letter right after it, just as
        // "0ctober" has, and must still stay a digit.
        QTest::newRow("hexadecimal stays") << u"0xff 0b1010 0XFF"_s << u"0xff 0b1010 0XFF"_s;
        QTest::newRow("lengths stay") << u"0px 0em 0s"_s << u"0px 0em 0s"_s;
        QTest::newRow("mixed case after a zero stays") << u"0kHz"_s << u"0kHz"_s;
        // With a capital on one side and a small letter on the other, the neighbours do not settle
        // which case the letter should have.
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
        // The text and the characters are stored apart, so a pass that changed only one of them
        // would fail here.
        QString fromChars;
        for (const RapidRecChar &c : std::as_const(rec.chars))
            fromChars += c.text;
        QCOMPARE(fromChars, expected);
        // Zeros are replaced one for one, so no character may be lost or added and the time steps
        // still fit.
        QCOMPARE(rec.chars.size(), read.size());
    }

    void quotes_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("straight quote closing a curly one") << u"as “5G signalling\"),"_s << u"as “5G signalling”),"_s;
        QTest::newRow("two quotations") << u"“a\" and “b\""_s << u"“a” and “b”"_s;
        // The curly quotation is already closed by its own mark, so the straight pair after it has
        // nothing to close.
        QTest::newRow("curly pair stays") << u"“a” \"b\""_s << u"“a” \"b\""_s;
        QTest::newRow("straight quotes alone stay") << u"say \"hi\" now"_s << u"say \"hi\" now"_s;
        // Without an opening curly quote in this line there is no telling that the straight one
        // closes a curly pair.
        QTest::newRow("quotation opened on a line before stays") << u"end\" of it"_s << u"end\" of it"_s;
        // Two marks side by side are one quote read twice: the curly one is kept and the straight
        // one dropped.
        QTest::newRow("opening quote read twice") << u"of “\"services\"."_s << u"of “services”."_s;
        QTest::newRow("closing quote read twice") << u"“a\"” b"_s << u"“a” b"_s;
        // The space keeps the first straight quote from being a second reading of the opening one,
        // so it closes the quotation; the last one then finds nothing open and stays.
        QTest::newRow("a straight quote a letter away is a mark of its own")
            << u"“a \"b\""_s << u"“a ”b\""_s;
    }

    void quotes()
    {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        RapidRecResult rec = readAs(read);
        kelopane::ocr_rapid::closeRapidCurlyQuotes(&rec);
        // The character count is not compared here, as a quote read twice rightly loses one.
        QCOMPARE(rec.text, expected);
    }

    // Widths and scores as measured on a paper's page and a 300-dpi scan.
    void ligatures_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        // Where the split letters must stand, as a part of the list built in the test; empty where
        // no split is expected.
        QTest::addColumn<QString>("columns");
        // The f covers columns 15 to 26, and its 12 columns are halved between the two letters.
        QTest::newRow("fl read as f")
            << u"i:5 n:10 f:12:l:0.364 u:10 e:9 n:10 c:9 e:9"_s << u"influence"_s << u"f 15-20 l 21-26"_s;
        // The l already follows at column 26, so the missing letter is the i, which must go in
        // between: 26 columns give 0 to 12 and 13 to 25.
        QTest::newRow("fi read as f before an l")
            << u"f:26:i:0.141 l:9 e:18 _:14 b:20"_s << u"file b"_s << u"f 0-12 i 13-25"_s;
        // The widths are all 10, so an f exactly as wide as the median is still split.
        QTest::newRow("as wide as the median letter") << u"f:10:l:0.106 e:10 x:10"_s << u"flex"_s
                                                      << u"f 0-4 l 5-9"_s;
        // The rival scores 0.264, more than in the row above, but the f is 8 columns wide where
        // the median is 9, too narrow for two letters.
        QTest::newRow("a lone f narrower than a letter") << u"s:9 h:10 i:4 f:8:i:0.264 t:9"_s << u"shift"_s << u""_s;
        QTest::newRow("a rival scored too low") << u"f:12:l:0.05 o:10 x:10"_s << u"fox"_s << u""_s;
        // The l was decoded as a character of its own, and adding the rival would give "fllat".
        QTest::newRow("the rival read next") << u"f:12:l:0.36 l:5 a:10 t:6"_s << u"flat"_s << u""_s;
        QTest::newRow("a rival that is no ligature's letter") << u"f:12:t:0.4 o:10 x:10"_s << u"fox"_s << u""_s;
        QTest::newRow("a capital F") << u"F:12:l:0.4 o:10 x:10"_s << u"Fox"_s << u""_s;
    }

    void ligatures()
    {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        QFETCH(QString, columns);
        RapidRecResult rec = onInk(read);
        kelopane::ocr_rapid::readRapidLigatures(&rec);
        QCOMPARE(rec.text, expected);
        QCOMPARE(kelopane::ocr_rapid::rapidRecText(rec.chars), expected);
        // Rows that expect no split have no columns to check.
        if (columns.isEmpty())
            return;
        QStringList placed;
        for (const RapidRecChar &c : std::as_const(rec.chars)) {
            if (c.text == u"f"_s || c.text == u"i"_s || c.text == u"l"_s)
                placed << u"%1 %2-%3"_s.arg(c.text).arg(c.startStep).arg(c.endStep);
        }
        // Looks for a part of the list, since it also holds letters that were not split:
        // "influence" starts it with "i 0-4".
        QVERIFY2(placed.join(u' ').contains(columns), qPrintable(placed.join(u' ')));
    }

    // Qt Test runs this once before the other tests, so the list is ready for them. The checks at
    // the end make sure the rows rest on a list that behaves as they assume.
    void initTestCase()
    {
        QVERIFY(wordListDir.isValid());
        const QString aff = QDir(wordListDir.path()).filePath(u"words.aff"_s);
        const QString dic = QDir(wordListDir.path()).filePath(u"words.dic"_s);
        QVERIFY(writeFile(aff, "SET UTF-8\n"));
        // The first line of a .dic file is the number of words that follow, here 8; keep it in
        // step when adding a word.
        QVERIFY(writeFile(dic, "8\ncat\ncot\nexternal\nisn't\nism\nAPI\nLinux\ncd\n"));
        QString error;
        QVERIFY2(words.load(aff, dic, &error), qPrintable(error));
        QVERIFY(words.contains(u"External"_s));
        // No number is in the file, yet the list accepts one; the row that reads "igoo" as 1900
        // depends on it.
        QVERIFY(words.contains(u"1900"_s));
        QVERIFY(!words.contains(u"extermal"_s));
    }

    void wordShapes_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("withWordList");
        QTest::newRow("an l after capitals") << u"the APl and ASCll"_s << u"the API and ASCII"_s << false;
        QTest::newRow("an l after a capital alone") << u"Al tools"_s << u"AI tools"_s << false;
        QTest::newRow("ls between capitals") << u"(MllT)"_s << u"(MIIT)"_s << false;
        // The capitals win with scores as low as 0.12, though each small letter was the decoder's
        // first choice.
        QTest::newRow("small letters the capitals scored beside")
            << u"Js{S.12}o{O.27}N, Ww{W.38}W-Authenticate, PRo{O.20}Ti{I.36}P"_s << u"JSON, WWW-Authenticate, PROTIP"_s << false;
        QTest::newRow("capitals after small letters of a word") << u"openSUs{S.29}E"_s << u"openSUSE"_s << false;
        QTest::newRow("words with small letters stay") << u"All Ill Cola IDs"_s << u"All Ill Cola IDs"_s << false;
        // The same pattern of a small letter among capitals, but with the capital scored at 0.02
        // or less.
        QTest::newRow("small letters the recogniser was sure of stay")
            << u"Qo{0.00}S, Do{O.02}S and Po{O.00}C"_s << u"QoS, DoS and PoC"_s << false;
        QTest::newRow("o in numbers") << u"4,ooo,ooo+ \"^2.0.o\" (o.5)"_s << u"4,000,000+ \"^2.0.0\" (0.5)"_s << false;
        QTest::newRow("o and theta in versions") << u"nvm/vo.40.6/ vθ.0.0"_s << u"nvm/v0.40.6/ v0.0.0"_s << false;
        QTest::newRow("o beside letters stays") << u"foo.1 2.org No.1 o.O vvo.1"_s << u"foo.1 2.org No.1 o.O vvo.1"_s
                                                << false;
        // Neither replacement alone spells a listed word; r for the first m and n for the second
        // must be taken together.
        QTest::newRow("runners-up that spell a word") << u"extem{r.3}m{n.24}al"_s << u"external"_s << true;
        QTest::newRow("digits spelling a number")
            << u"in i{1.3}g{9.3}o{0.2}o{0.25},"_s << u"in 1900,"_s << true;
        // "cot" is listed too, but "cat" is already a word, so its runner-up is not tried.
        QTest::newRow("a word read as printed stays") << u"ca{o.4}t"_s << u"cat"_s << true;
        // If the word ended at the apostrophe, "isn" would be unknown and the listed "ism" would
        // replace it.
        QTest::newRow("an apostrophe inside a word") << u"isn{m.3}'t"_s << u"isn't"_s << true;
        QTest::newRow("runners-up scored low stay") << u"exterm{n.05}al"_s << u"extermal"_s << true;
        // "Linux" is listed, but a runner-up that differs only in case does not count as a
        // misread.
        QTest::newRow("a runner-up in the other case") << u"l{L.3}inux"_s << u"linux"_s << true;
        // "cd" is listed and its c scores 0.5, yet two letters are too little to go by; two digits
        // are enough.
        QTest::newRow("two characters read as a number only") << u"2l{1.3}:20 f{c.5}d"_s << u"21:20 fd"_s << true;
        QTest::newRow("no word list") << u"exterm{n.24}al"_s << u"extermal"_s << false;
    }

    void wordShapes()
    {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        QFETCH(bool, withWordList);
        RapidRecResult rec = withRivals(read);
        const qsizetype count = rec.chars.size();
        // Never loaded, so it stands for running without a dictionary.
        const kelopane::ocr_rapid::RapidWordList none;
        kelopane::ocr_rapid::readRapidWordShapes(&rec, withWordList ? words : none);
        QCOMPARE(rec.text, expected);
        QCOMPARE(kelopane::ocr_rapid::rapidRecText(rec.chars), expected);
        QCOMPARE(rec.chars.size(), count);
    }

    void speckMarks_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the last dot of an ellipsis read as a character") << u"本"_s << u""_s;
        QTest::newRow("a fleck read as a digit") << u"3"_s << u""_s;
        QTest::newRow("a bullet stays") << u"•"_s << u"•"_s;
        QTest::newRow("stops and a comma stay") << u".,"_s << u".,"_s;
        QTest::newRow("marks kept, letters dropped") << u".o·"_s << u".·"_s;
    }

    void speckMarks()
    {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        RapidRecResult rec = readAs(read);
        kelopane::ocr_rapid::keepRapidSpeckMarks(&rec);
        QCOMPARE(rec.text, expected);
        QCOMPARE(kelopane::ocr_rapid::rapidRecText(rec.chars), expected);
        // A line left without characters must not keep a confidence from those that were dropped.
        if (expected.isEmpty())
            QCOMPARE(rec.confidence, 0.0);
    }

private:
    // A member, so that the files last as long as the test object and are removed with it.
    QTemporaryDir wordListDir;
    kelopane::ocr_rapid::RapidWordList words;
};

QTEST_MAIN(TestRapidMisreads)
#include "tst_rapid_misreads.moc"

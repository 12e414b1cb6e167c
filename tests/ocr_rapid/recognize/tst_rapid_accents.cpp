#include "recognize/accents/accents.h"
#include "recognize/accents/alphabets.h"
#include "recognize/accents/languages.h"
#include "recognize/line_pieces.h"
#include "recognize/word_list.h"
#include "recognize/word_shapes.h"
#include "rendered_page.h"

#include <QFontMetrics>
#include <QHash>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;

namespace {

struct DrawnLine
{
    QImage crop;
    RapidRecResult rec;
};

// `printed` drawn in the font as a detected line's crop, its characters read
// as `read` (of the same length) on the columns each printed one covers; a
// character of `read` that splitAs names is read as its two letters, over
// the halves of those columns.
DrawnLine drawLine(const QString &printed, const QString &read, const QString &family, int pixelSize,
                   const QHash<QString, QString> &splitAs = {})
{
    const QFont font = kelopane::testing::pixelFont(family, pixelSize);
    const QFontMetrics metrics(font);
    const int margin = pixelSize / 2;
    DrawnLine drawn;
    drawn.crop = QImage(metrics.horizontalAdvance(printed) + 2 * margin, metrics.height() + 2 * margin,
                        QImage::Format_ARGB32);
    drawn.crop.fill(Qt::white);
    QPainter painter(&drawn.crop);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(margin, margin + metrics.ascent()), printed);
    painter.end();
    for (qsizetype i = 0; i < printed.size(); ++i) {
        const int left = margin + metrics.horizontalAdvance(printed.left(i));
        const int right = std::max(left, margin + metrics.horizontalAdvance(printed.left(i + 1)) - 1);
        const QString letter = read.mid(i, 1);
        if (!splitAs.contains(letter)) {
            drawn.rec.chars.append(RapidRecChar{letter, left, right, 0.9});
            continue;
        }
        // Read as two: the base letter on the left half, a letter on the right.
        const int middle = (left + right) / 2;
        drawn.rec.chars.append(RapidRecChar{splitAs.value(letter).left(1), left, middle, 0.9});
        drawn.rec.chars.append(RapidRecChar{splitAs.value(letter).mid(1), middle + 1, right, 0.9});
    }
    drawn.rec.text = rapidRecText(drawn.rec.chars);
    drawn.rec.timeSteps = drawn.crop.width();
    return drawn;
}

QString readAccents(const DrawnLine &line, const RapidLanguageWords &words)
{
    RapidRecResult rec = line.rec;
    readRapidAccents(line.crop, rapidLineInk(line.crop), words, &rec);
    return rec.text;
}

RapidLanguageWords inkAlone(const QString &languages)
{
    return {languages.split(u','), {}, nullptr, {}};
}

} // namespace

class TestRapidAccents : public QObject
{
    Q_OBJECT

private slots:
    void alphabets_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("languages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("German u") << u"u"_s << u"de"_s << u"ü"_s;
        QTest::newRow("Czech u") << u"u"_s << u"cs"_s << u"úů"_s;
        QTest::newRow("two languages join") << u"u"_s << u"de,cs"_s << u"üúů"_s;
        QTest::newRow("Romanian s, both forms") << u"s"_s << u"ro"_s << u"șş"_s;
        QTest::newRow("Polish barred l") << u"l"_s << u"pl"_s << u"ł"_s;
        QTest::newRow("capital by case") << u"O"_s << u"de"_s << u"Ö"_s;
        QTest::newRow("none in German") << u"n"_s << u"de"_s << QString();
        QTest::newRow("English has none") << u"e"_s << u"en"_s << QString();
    }

    void alphabets()
    {
        QFETCH(QString, base);
        QFETCH(QString, languages);
        QFETCH(QString, expected);
        QString letters;
        for (const RapidMark mark : rapidMarksOn(base.at(0), languages.split(u',')))
            letters += rapidMarkedLetter(base.at(0), mark);
        QCOMPARE(letters, expected);
    }

    void marksFromInk_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("languages");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QString>("expected");
        const QString sans = u"DejaVu Sans"_s;
        const QString serif = u"DejaVu Serif"_s;
        QTest::newRow("acute") << u"café"_s << u"cafe"_s << u"fr"_s << sans << 24 << u"café"_s;
        QTest::newRow("grave") << u"père"_s << u"pere"_s << u"fr"_s << sans << 24 << u"père"_s;
        QTest::newRow("circumflex") << u"fête"_s << u"fete"_s << u"fr"_s << serif << 24 << u"fête"_s;
        QTest::newRow("caron") << u"čas"_s << u"cas"_s << u"cs"_s << sans << 24 << u"čas"_s;
        QTest::newRow("tilde") << u"niño"_s << u"nino"_s << u"es"_s << serif << 24 << u"niño"_s;
        QTest::newRow("diaeresis") << u"über"_s << u"uber"_s << u"de"_s << sans << 20 << u"über"_s;
        QTest::newRow("dot above") << u"żaba"_s << u"zaba"_s << u"pl"_s << sans << 24 << u"żaba"_s;
        QTest::newRow("double acute") << u"tőr"_s << u"tor"_s << u"hu"_s << sans << 24 << u"tőr"_s;
        QTest::newRow("ring") << u"mål"_s << u"mal"_s << u"sv"_s << sans << 28 << u"mål"_s;
        QTest::newRow("cedilla") << u"ça va"_s << u"ca va"_s << u"fr"_s << sans << 24 << u"ça va"_s;
        QTest::newRow("ogonek") << u"tą"_s << u"ta"_s << u"pl"_s << sans << 24 << u"tą"_s;
        QTest::newRow("stroke through") << u"brød"_s << u"brod"_s << u"da"_s << sans << 24 << u"brød"_s;
        QTest::newRow("stroke through a capital") << u"Øre"_s << u"Ore"_s << u"da"_s << sans << 24 << u"Øre"_s;
        QTest::newRow("on a capital beside ascenders") << u"Öffentlich"_s << u"Offentlich"_s << u"de"_s << serif << 24
                                                       << u"Öffentlich"_s;
        QTest::newRow("on a capital") << u"Öl"_s << u"Ol"_s << u"de"_s << sans << 24 << u"Öl"_s;
        QTest::newRow("the dot of i is none") << u"in"_s << u"in"_s << u"fr"_s << sans << 24 << u"in"_s;
        QTest::newRow("no ink, no mark") << u"uber"_s << u"uber"_s << u"de"_s << sans << 24 << u"uber"_s;
        QTest::newRow("a mark the alphabet lacks") << u"niño"_s << u"nino"_s << u"de"_s << sans << 24 << u"nino"_s;
        QTest::newRow("English only") << u"café"_s << u"cafe"_s << u"en"_s << sans << 24 << u"cafe"_s;
        QTest::newRow("comma below and a breve too flat to tell, serif")
            << u"și să"_s << u"si sa"_s << u"ro"_s << serif << 14 << u"și să"_s;
        QTest::newRow("comma below, mono") << u"și să"_s << u"si sa"_s << u"ro"_s << u"DejaVu Sans Mono"_s << 18
                                           << u"și să"_s;
        QTest::newRow("dotless i") << u"kaldırıldı"_s << u"kaldirildi"_s << u"tr"_s << sans << 24 << u"kaldırıldı"_s;
        QTest::newRow("dotless i, serif") << u"kaldırıldı"_s << u"kaldirildi"_s << u"tr"_s << serif << 14
                                          << u"kaldırıldı"_s;
        QTest::newRow("a dotted i stays") << u"bir dil"_s << u"bir dil"_s << u"tr"_s << sans << 14 << u"bir dil"_s;
        QTest::newRow("dotted capital I") << u"İzmir"_s << u"Izmir"_s << u"tr"_s << sans << 24 << u"İzmir"_s;
        QTest::newRow("caron on a small letter read as a capital")
            << u"čas"_s << u"Cas"_s << u"cs"_s << sans << 24 << u"čas"_s;
        QTest::newRow("caron on a capital") << u"Čas"_s << u"Cas"_s << u"cs"_s << sans << 24 << u"Čas"_s;
    }

    void marksFromInk()
    {
        QFETCH(QString, printed);
        QFETCH(QString, read);
        QFETCH(QString, languages);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(QString, expected);
        QCOMPARE(readAccents(drawLine(printed, read, family, pixelSize), inkAlone(languages)), expected);
    }

    void markReadAsLetter_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        // "_" is read as u and i over the left and right half of its columns.
        QTest::newRow("diaeresis read as i") << u"führende"_s << u"f_hrende"_s << u"führende"_s;
        QTest::newRow("an i of its own stays") << u"fuirende"_s << u"fuirende"_s << u"fuirende"_s;
        QTest::newRow("a touching ï is a letter") << u"naïve"_s << u"naive"_s << u"naïve"_s;
    }

    void markReadAsLetter()
    {
        QFETCH(QString, printed);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        const DrawnLine line = drawLine(printed, read, u"DejaVu Serif"_s, 24, {{u"_"_s, u"ui"_s}});
        QCOMPARE(readAccents(line, inkAlone(u"de,fr"_s)), expected);
    }

    void wordListDecides_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("languages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sharp s read as B") << u"die StraBe"_s << u"de,en"_s << u"die Straße"_s;
        QTest::newRow("a capital B stays") << u"die BBC"_s << u"de,en"_s << u"die BBC"_s;
        QTest::newRow("accented letter read as a digit") << u"comi6"_s << u"es,en"_s << u"comió"_s;
        QTest::newRow("a number stays") << u"mp3"_s << u"es,en"_s << u"mp3"_s;
        QTest::newRow("dotless i read as l") << u"dosyasl yok"_s << u"tr,en"_s << u"dosyası yok"_s;
        QTest::newRow("ligature read as two letters") << u"AErlig"_s << u"da,en"_s << u"Ærlig"_s;
        QTest::newRow("tilde n read as fi") << u"Espafia"_s << u"es,en"_s << u"España"_s;
        QTest::newRow("fi of its own stays") << u"fino"_s << u"es,en"_s << u"fino"_s;
        QTest::newRow("barred l read as t") << u"Zażótć"_s << u"pl,en"_s << u"Zażółć"_s;
        QTest::newRow("opening question sign read as i") << u"iqué es?"_s << u"es,en"_s << u"¿qué es?"_s;
        QTest::newRow("opening exclamation sign read as j") << u"jHola!"_s << u"es,en"_s << u"¡Hola!"_s;
        QTest::newRow("no closing sign, no opening one") << u"iqué es"_s << u"es,en"_s << u"iqué es"_s;
        QTest::newRow("an English word keeps its letters") << u"Boston"_s << u"da,pl,en"_s << u"Boston"_s;
    }

    void wordListDecides()
    {
        QFETCH(QString, read);
        QFETCH(QString, languages);
        QFETCH(QString, expected);
        // Drawn as read: no mark in the ink, only the word lists can tell.
        const DrawnLine line = drawLine(read, read, u"DejaVu Sans"_s, 24);
        QCOMPARE(readAccents(line, rapidLanguageWords(languages.split(u','))), expected);
    }

    void marksOutliveEnglishSpellings_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("languages");
        QTest::addColumn<int>("rivalAt");
        QTest::addColumn<QString>("rival");
        QTest::addColumn<QString>("expected");
        // The recogniser's runner-up of the bare letter spells an English word.
        QTest::newRow("ü, runner-up i") << u"für die Datei"_s << u"fur die Datei"_s << u"de,en"_s << 1 << u"i"_s
                                        << u"für die Datei"_s;
        QTest::newRow("ı, runner-up a") << u"bir tır"_s << u"bir tir"_s << u"tr,en"_s << 5 << u"a"_s
                                        << u"bir tır"_s;
    }

    void marksOutliveEnglishSpellings()
    {
        QFETCH(QString, printed);
        QFETCH(QString, read);
        QFETCH(QString, languages);
        QFETCH(int, rivalAt);
        QFETCH(QString, rival);
        QFETCH(QString, expected);
        const DrawnLine line = drawLine(printed, read, u"DejaVu Sans"_s, 24);
        RapidRecResult rec = line.rec;
        rec.chars[rivalAt].rival = rival;
        rec.chars[rivalAt].rivalScore = 0.4;
        readRapidAccents(line.crop, rapidLineInk(line.crop), rapidLanguageWords(languages.split(u',')), &rec);
        readRapidWordShapes(&rec, rapidEnglishWords());
        QCOMPARE(rec.text, expected);
    }

    void smallMarkTellsTheLine_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        // A line an English word as read ties with German but for the mark
        // of small type, dots of a pixel or two whose shape tells little.
        QTest::newRow("serif 12 px") << u"DejaVu Serif"_s << 12;
        QTest::newRow("serif 14 px") << u"DejaVu Serif"_s << 14;
        QTest::newRow("sans 14 px") << u"DejaVu Sans"_s << 14;
    }

    void smallMarkTellsTheLine()
    {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        const DrawnLine line = drawLine(u"für SEK Sekunden"_s, u"fur SEK Sekunden"_s, family, pixelSize);
        QCOMPARE(readAccents(line, rapidLanguageWords({u"de"_s, u"en"_s})), u"für SEK Sekunden"_s);
    }

    void englishWords_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English word, mark no Polish word") << u"fór"_s << u"for"_s << u"for"_s;
        QTest::newRow("Polish word") << u"mój"_s << u"moj"_s << u"mój"_s;
    }

    void englishWords()
    {
        QFETCH(QString, printed);
        QFETCH(QString, read);
        QFETCH(QString, expected);
        const DrawnLine line = drawLine(printed, read, u"DejaVu Sans"_s, 24);
        QCOMPARE(readAccents(line, rapidLanguageWords({u"pl"_s, u"en"_s})), expected);
    }

    void lineLanguage_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("languages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("an English line keeps its letters")
            << u"install řipgrep from the repo"_s << u"install ripgrep from the repo"_s << u"cs,en"_s
            << u"install ripgrep from the repo"_s;
        QTest::newRow("an English line with a name")
            << u"Fedora, Centøs, Red Hat Linux"_s << u"Fedora, Centos, Red Hat Linux"_s << u"da,en"_s
            << u"Fedora, Centos, Red Hat Linux"_s;
        QTest::newRow("made-up words, one the lists could make Polish")
            << u"mait loux byck"_s << u"mait loux byck"_s << u"pl,en"_s << u"mait loux byck"_s;
        QTest::newRow("a lone word its mark would make Danish")
            << u"tørsten48"_s << u"torsten48"_s << u"da,en"_s << u"torsten48"_s;
        QTest::newRow("a German line takes no Polish mark")
            << u"Die Datei żaba ist leer"_s << u"Die Datei zaba ist leer"_s << u"de,pl,en"_s
            << u"Die Datei zaba ist leer"_s;
        QTest::newRow("a German line gains its marks")
            << u"Die Datei wurde gelöscht"_s << u"Die Datei wurde geloscht"_s << u"de,en"_s
            << u"Die Datei wurde gelöscht"_s;
        QTest::newRow("a Czech line gains its marks")
            << u"Soubor byl uložen"_s << u"Soubor byl ulozen"_s << u"cs,en"_s << u"Soubor byl uložen"_s;
        QTest::newRow("an acute the dot of i hides")
            << u"Následující balíky"_s << u"Nasledujici baliky"_s << u"cs,en"_s << u"Následující balíky"_s;
        QTest::newRow("a ring on a letter read as another")
            << u"v množině je mnoho znaků"_s << u"v mnozine je mnoho znaka"_s << u"cs,en"_s
            << u"v množině je mnoho znaků"_s;
        QTest::newRow("a made-up word the lists could make Polish, beside an address")
            << u"trul leakolnul.tansu.de/treal.json nal #2284"_s << u"trul leakolnul.tansu.de/treal.json nal #2284"_s
            << u"de,fr,es,pl,cs,da,en"_s << u"trul leakolnul.tansu.de/treal.json nal #2284"_s;
        QTest::newRow("a made-up word the lists could make Polish, beside a path")
            << u"fairtismi /etc/perhout-vail/zor.py plyl pla hynbeata"_s
            << u"fairtismi /etc/perhout-vail/zor.py plyl pla hynbeata"_s << u"de,fr,es,pl,cs,da,en"_s
            << u"fairtismi /etc/perhout-vail/zor.py plyl pla hynbeata"_s;
        QTest::newRow("a part of an address the lists could make Polish")
            << u"jys bralwyspear https://www.plererstor.syx1.de/groun/steal_plo/zeas"_s
            << u"jys bralwyspear https://www.plererstor.syx1.de/groun/steal_plo/zeas"_s << u"de,fr,es,pl,cs,da,en"_s
            << u"jys bralwyspear https://www.plererstor.syx1.de/groun/steal_plo/zeas"_s;
        QTest::newRow("a word no list knows on a French line")
            << u"le fichier gâdor est vide"_s << u"le fichier gador est vide"_s << u"fr,en"_s
            << u"le fichier gâdor est vide"_s;
    }

    void lineLanguage()
    {
        QFETCH(QString, printed);
        QFETCH(QString, read);
        QFETCH(QString, languages);
        QFETCH(QString, expected);
        const DrawnLine line = drawLine(printed, read, u"DejaVu Sans"_s, 24);
        QCOMPARE(readAccents(line, rapidLanguageWords(languages.split(u','))), expected);
    }

    void wordLists_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word");
        QTest::newRow("UTF-8") << u"de"_s << u"Straße"_s;
        QTest::newRow("ISO 8859-1") << u"nb"_s << u"blåbær"_s;
        QTest::newRow("ISO 8859-2") << u"pl"_s << u"zażółć"_s;
        QTest::newRow("by locale name") << u"pt_BR"_s << u"ação"_s;
    }

    void wordLists()
    {
        QFETCH(QString, language);
        QFETCH(QString, word);
        const RapidWordList *words = rapidWordsOf(language);
        QVERIFY2(words, qPrintable(rapidMissingWordLists({language}).join(u", "_s)));
        QVERIFY(words->contains(word));
        QVERIFY(!words->contains(word + u"qx"_s));
    }

    // Languages load side by side, each once: every thread asking for one
    // gets the same list.
    void wordListsLoadOncePerLanguage()
    {
        const QStringList languages{u"fr"_s, u"it"_s, u"fr"_s, u"it"_s, u"fr"_s, u"it"_s};
        QList<const RapidWordList *> lists(languages.size(), nullptr);
        std::vector<std::thread> threads;
        for (qsizetype i = 0; i < languages.size(); ++i)
            threads.emplace_back([&, i] { lists[i] = rapidWordsOf(languages.at(i)); });
        for (std::thread &t : threads)
            t.join();
        if (!lists.first() || !lists.at(1))
            QSKIP("the French or the Italian dictionary is not installed");
        for (qsizetype i = 2; i < lists.size(); ++i)
            QCOMPARE(lists.at(i), lists.at(i % 2));
        QVERIFY(lists.first()->contains(u"été"_s));
        QVERIFY(lists.at(1)->contains(u"città"_s));
    }

    void configuredLanguages_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a string") << QByteArray(R"({"ocr": {"languages": "de,fr"}})") << u"de,fr"_s;
        QTest::newRow("an array") << QByteArray(R"({"ocr": {"languages": ["de", "pt_BR"]}})") << u"de,pt_BR"_s;
        QTest::newRow("only translation settings") << QByteArray(R"({"translation": {"model": "m"}})") << QString();
        QTest::newRow("no JSON") << QByteArray("languages = de") << QString();
    }

    void configuredLanguages()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        QCOMPARE(rapidConfiguredLanguages(contents), expected);
    }

    void languages_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing set") << QString() << QString() << QString() << QString() << QStringList{u"en"_s};
        QTest::newRow("the C locale") << QString() << u"de"_s << QString() << u"C.UTF-8"_s << QStringList{u"en"_s};
        QTest::newRow("LANG") << QString() << QString() << QString() << u"de_DE.UTF-8"_s
                              << QStringList{u"de_DE"_s, u"en"_s};
        QTest::newRow("LC_ALL over LANG") << QString() << QString() << u"fr_FR@euro"_s << u"de_DE.UTF-8"_s
                                          << QStringList{u"fr_FR"_s, u"en"_s};
        QTest::newRow("LANGUAGE list first") << QString() << u"pt_BR:es"_s << QString() << u"pt_BR.UTF-8"_s
                                             << QStringList{u"pt_BR"_s, u"es"_s, u"en"_s};
        QTest::newRow("English locale") << QString() << QString() << QString() << u"en_GB.UTF-8"_s
                                        << QStringList{u"en_GB"_s};
        QTest::newRow("the setting over the locale") << u"cs, sk"_s << QString() << QString() << u"de_DE.UTF-8"_s
                                                     << QStringList{u"cs"_s, u"sk"_s, u"en"_s};
    }

    void languages()
    {
        QFETCH(QString, setting);
        QFETCH(QString, language);
        QFETCH(QString, lcAll);
        QFETCH(QString, lang);
        QFETCH(QStringList, expected);
        QCOMPARE(rapidExpectedLanguages({setting, language, lcAll, QString(), lang}), expected);
    }
};

QTEST_MAIN(TestRapidAccents)
#include "tst_rapid_accents.moc"

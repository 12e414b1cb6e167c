#include "host_options.h"
#include "host_output.h"
#include "ocr_lines.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using kelopane::plugin::OcrToken;

class HostUnitsTest : public QObject
{
    Q_OBJECT

private slots:
    void lineSegments_data()
    {
        QTest::addColumn<QList<OcrToken>>("tokens");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("nothing") << QList<OcrToken>{} << QList<int>{} << QStringList{};
        QTest::newRow("words with a gap") << QList<OcrToken>{{"Hello", QRectF(0, 0, 50, 20), 0, 0, 1},
                                                             {"world", QRectF(60, 0, 50, 20), 0, 1, 1}}
                                          << QList<int>{0} << QStringList{"Hello world"};
        QTest::newRow("punctuation close to its word") << QList<OcrToken>{{"kelo", QRectF(0, 0, 35, 26), 0, 0, 1},
                                                                          {"-", QRectF(39, 0, 4, 26), 0, 1, 1},
                                                                          {"pane", QRectF(52, 0, 43, 26), 0, 2, 1},
                                                                          {".", QRectF(100, 0, 4, 26), 0, 3, 1},
                                                                          {"Next", QRectF(122, 0, 40, 26), 0, 4, 1}}
                                                       << QList<int>{0} << QStringList{"kelo-pane. Next"};
        QTest::newRow("touching tokens") << QList<OcrToken>{{"你", QRectF(0, 0, 20, 20), 0, 0, 1},
                                                            {"好", QRectF(20, 0, 20, 20), 0, 1, 1},
                                                            {"！", QRectF(41, 0, 20, 20), 0, 2, 1}}
                                         << QList<int>{0} << QStringList{"你好！"};
        QTest::newRow("lines by number") << QList<OcrToken>{{"b", QRectF(0, 30, 10, 20), 2, 0, 1},
                                                            {"a", QRectF(0, 0, 10, 20), 0, 0, 1},
                                                            {"c", QRectF(40, 30, 10, 20), 2, 1, 1}}
                                         << QList<int>{0, 2} << QStringList{"a", "b c"};
    }

    void lineSegments()
    {
        QFETCH(QList<OcrToken>, tokens);
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, texts);
        const auto segments = kelopane::host::ocrLineSegments(tokens);
        QCOMPARE(segments.size(), ids.size());
        for (qsizetype i = 0; i < segments.size(); ++i) {
            QCOMPARE(segments.at(i).id, ids.at(i));
            QCOMPARE(segments.at(i).text, texts.at(i));
        }
    }

    void parseOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("pluginDirs");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("annotate");
        QTest::addColumn<QString>("translateTo");
        const QStringList none;
        QTest::newRow("options among the images, the last value wins")
            << QStringList{"ocr", "a.png", "--json", "--translate", "de", "b.png", "--translate=fr"} << "ocr"
            << QStringList{"a.png", "b.png"} << none << "json" << "" << "fr";
        QTest::newRow("- is an image") << QStringList{"scan", "-", "--text", "--annotate=out.png"} << "scan"
                                       << QStringList{"-"} << none << "text" << "out.png" << "";
        QTest::newRow("-- ends the options") << QStringList{"scan", "--", "--json", "-h"} << "scan"
                                             << QStringList{"--json", "-h"} << none << "" << "" << "";
        QTest::newRow("plugin folders in order") << QStringList{"list", "--plugin-dir", "a", "--plugin-dir=b"}
                                                 << "list" << none << QStringList{"a", "b"} << "" << "" << "";
        QTest::newRow("translate texts") << QStringList{"translate", "one", "--to=German", "two"} << "translate"
                                         << QStringList{"one", "two"} << none << "" << "" << "German";
        QTest::newRow("-h wins over a missing --to") << QStringList{"translate", "-h"} << "help" << none << none << ""
                                                     << "" << "";
        QTest::newRow("--version after an image") << QStringList{"ocr", "a.png", "--version"} << "version" << none
                                                  << none << "" << "" << "";
    }

    void parseOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, command);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, pluginDirs);
        QFETCH(QString, flags);
        QFETCH(QString, annotate);
        QFETCH(QString, translateTo);
        kelopane::host::HostOptions options;
        QString error;
        QVERIFY2(kelopane::host::parseHostOptions(args, &options, &error), qPrintable(error));
        QCOMPARE(options.command, command);
        QCOMPARE(options.arguments, arguments);
        QCOMPARE(options.pluginDirs, pluginDirs);
        QCOMPARE(options.json, flags.contains("json"));
        QCOMPARE(options.text, flags.contains("text"));
        QCOMPARE(options.annotatePath, annotate);
        QCOMPARE(options.translateTo, translateTo);
        QCOMPARE(options.helpText.isEmpty(), command != "help");
    }

    void singleLineEscapesControls()
    {
        QCOMPARE(kelopane::host::singleLine("a\nb\tc\r\x01"), u"a\\nb\\tc\\r\\x01"_s);
        QCOMPARE(kelopane::host::singleLine("  spaced  "), u"  spaced  "_s);
    }
};

QTEST_GUILESS_MAIN(HostUnitsTest)
#include "tst_host_units.moc"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

struct HostRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

const QString codeScanPlugin = QStringLiteral(KELO_PANE_PLUGIN_DIR "/libkelo-pane-code-scan-zxing.so");
const QString ocrPluginFile = u"libkelo-pane-ocr-rapid.so"_s;
const QString translatePluginFile = u"libkelo-pane-translate-openai.so"_s;

// The user's own settings and models kept out of the plugins' search.
const QStringList isolatedUser{"HOME=@empty", "XDG_DATA_HOME=@empty", "XDG_CONFIG_HOME=@empty",
                               "KELO_PANE_OCR_MODEL_DIR=", "KELO_PANE_CONFIG=", "KELO_PANE_LLM_API_KEY=",
                               "OPENAI_API_KEY="};

// The fake OCR provider's tokens as the table shows them.
const QString fakeTokenTable = u"LINE  WORD  CONF   BOX                  TEXT\n"
                               "0     0     0.900  10.0,10.0 50.0x20.0  Hello\n"
                               "0     1     0.800  70.0,10.0 50.0x20.0  world\n"
                               "1     0     0.700  10.0,40.0 20.0x20.0  你\n"
                               "1     1     0.600  30.0,40.0 20.0x20.0  好\n"_s;

} // namespace

class HostCliTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_codeScanOnly;
    QTemporaryDir m_empty;
    QTemporaryDir m_images;
    QTemporaryDir m_realPlugins;

    // "@sample", "@jpeg" (the sample as JPEG), "@blank" (no code, no text), "@flat"
    // (1 pixel high: no text from the fake), "@tiny" (1 pixel: the fake fails),
    // "@codescan", "@fakes", "@real" (the built OCR and translation plugins) and
    // "@empty" (plugin folders) stand for their paths.
    QString resolve(QString text) const
    {
        return text.replace("@sample", SAMPLE_IMAGE)
            .replace("@jpeg", m_images.filePath("sample.jpg"))
            .replace("@blank", m_images.filePath("blank.png"))
            .replace("@flat", m_images.filePath("flat.png"))
            .replace("@tiny", m_images.filePath("tiny.png"))
            .replace("@codescan", m_codeScanOnly.path())
            .replace("@real", m_realPlugins.path())
            .replace("@empty", m_empty.path())
            .replace("@fakes", FAKE_PLUGIN_DIR);
    }

    QStringList resolve(QStringList texts) const
    {
        for (QString &text : texts)
            text = resolve(text);
        return texts;
    }

    QByteArray contentOf(const QString &token) const
    {
        if (token.isEmpty())
            return {};
        QFile file(resolve(token));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    HostRun runHost(const QStringList &args, const QStringList &env = {}, const QByteArray &input = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("KELO_PANE_PLUGIN_PATH");
        // "NAME=VALUE" sets a variable, a bare "NAME" removes it.
        for (const QString &entry : env) {
            if (entry.contains('='))
                environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
            else
                environment.remove(entry);
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KELO_PANE_HOST_BIN), args);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            qFatal("kelo-pane-host did not finish");
        return {process.exitCode(), process.readAllStandardOutput(),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QStringList withFakes(const QStringList &args)
    {
        return args + QStringList{"--plugin-dir", m_codeScanOnly.path(), "--plugin-dir", FAKE_PLUGIN_DIR};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::link(codeScanPlugin, m_codeScanOnly.filePath("libkelo-pane-code-scan-zxing.so")));
        // Every plugin is built with the tests, so a missing one fails the run, never skips a case.
        for (const QString &name : {ocrPluginFile, translatePluginFile}) {
            const QString built = QStringLiteral(KELO_PANE_PLUGIN_DIR "/") + name;
            QVERIFY2(QFile::exists(built), qPrintable("plugin not built: " + built));
            QVERIFY(QFile::link(built, m_realPlugins.filePath(name)));
        }
        QVERIFY(QImage(SAMPLE_IMAGE).save(m_images.filePath("sample.jpg"), "JPEG", 95));
        QImage blank(120, 80, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(blank.save(m_images.filePath("blank.png")));
        QVERIFY(blank.copy(0, 0, 120, 1).save(m_images.filePath("flat.png")));
        QVERIFY(blank.copy(0, 0, 1, 1).save(m_images.filePath("tiny.png")));
    }

    void listShowsMetadataAndAvailability()
    {
        const HostRun run = runHost(withFakes({"list", "--json"}));
        QCOMPARE(run.exitCode, 0);
        const QJsonArray plugins = run.json().value("plugins").toArray();
        QCOMPARE(plugins.size(), 3);
        const QJsonObject scan = plugins.at(0).toObject();
        QCOMPARE(scan.value("name").toString(), "kelo-pane-code-scan-zxing");
        QCOMPARE(scan.value("iid").toString(), "kelo-pane.CodeScanProviderPlugin/1.0");
        QCOMPARE(scan.value("className").toString(), "ZxingCodeScanPlugin");
        QCOMPARE(scan.value("providerId").toString(), "zxing-cpp");
        QCOMPARE(scan.value("displayName").toString(), "ZXing-C++");
        QCOMPARE(scan.value("version").toString(), "1.0.0");
        QCOMPARE(scan.value("type").toString(), "code-scan");
        QCOMPARE(scan.value("available").toBool(), true);
        QCOMPARE(QFileInfo(scan.value("file").toString()), QFileInfo(codeScanPlugin));
        const QJsonObject translate = plugins.at(2).toObject();
        QCOMPARE(translate.value("type").toString(), "translation");
        QCOMPARE(translate.value("available").toBool(), false);
        QCOMPARE(translate.value("message").toString(), "fake translation is not configured");
    }

    void pluginFolderChoice_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("pluginPath");
        QTest::addColumn<int>("expectedPlugins");
        QTest::newRow("environment path") << QStringList{"list", "--json"} << "codescan:fakes" << 3;
        QTest::newRow("empty entries skipped") << QStringList{"list", "--json"} << ":codescan::" << 1;
        QTest::newRow("--plugin-dir wins") << QStringList{"list", "--json", "--plugin-dir", "empty"}
                                           << "codescan:fakes" << 0;
        QTest::newRow("same file twice") << QStringList{"list", "--json", "--plugin-dir", "codescan",
                                                        "--plugin-dir", "codescan"}
                                         << "" << 1;
    }

    void pluginFolderChoice()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, pluginPath);
        QFETCH(int, expectedPlugins);
        const auto resolve = [this](QString text) {
            return text.replace("codescan", m_codeScanOnly.path())
                .replace("fakes", FAKE_PLUGIN_DIR)
                .replace("empty", m_empty.path());
        };
        for (QString &arg : args)
            arg = resolve(arg);
        const QStringList env = pluginPath.isEmpty() ? QStringList{}
                                                     : QStringList{"KELO_PANE_PLUGIN_PATH=" + resolve(pluginPath)};
        const HostRun run = runHost(args, env);
        QCOMPARE(run.exitCode, expectedPlugins > 0 ? 0 : 3);
        QCOMPARE(run.json().value("plugins").toArray().size(), expectedPlugins);
    }

    void scanSampleImage()
    {
        const HostRun run = runHost({"scan", SAMPLE_IMAGE, "--json", "--plugin-dir", m_codeScanOnly.path()});
        QCOMPARE(run.exitCode, 0);
        QMap<QString, QString> found;
        for (const QJsonValue &value : run.json().value("results").toArray()) {
            const QJsonObject result = value.toObject();
            found.insert(result.value("format").toString(), result.value("text").toString());
            const QJsonArray points = result.value("points").toArray();
            QCOMPARE(points.size(), 4);
            QCOMPARE(points.at(0).toArray().size(), 2);
        }
        QCOMPARE(found.value("QRCode"), "https://kelo-pane.example/track/2026-1187");
        QCOMPARE(found.value("EAN-13"), "4006381333931");
    }

    void annotateWritesMarkedCopy()
    {
        QTemporaryDir out;
        const QString path = out.filePath("scan.png");
        const HostRun run = runHost({"scan", SAMPLE_IMAGE, "--annotate", path, "--plugin-dir", m_codeScanOnly.path()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains("QRCode"));
        const QImage original(SAMPLE_IMAGE);
        const QImage annotated(path);
        QCOMPARE(annotated.size(), original.size());
        QVERIFY(annotated.convertToFormat(QImage::Format_RGB32) != original.convertToFormat(QImage::Format_RGB32));

        const QString unwritable = out.filePath("missing/scan.png");
        const HostRun failed = runHost({"scan", SAMPLE_IMAGE, "--annotate", unwritable, "--plugin-dir", m_codeScanOnly.path()});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.startsWith("cannot write " + unwritable), qPrintable(failed.err));
    }

    void ocrThroughProvider()
    {
        const HostRun run = runHost(withFakes({"ocr", SAMPLE_IMAGE, "--json"}));
        QCOMPARE(run.exitCode, 0);
        const QJsonArray tokens = run.json().value("tokens").toArray();
        QCOMPARE(tokens.size(), 4);
        const QJsonObject world = tokens.at(1).toObject();
        QCOMPARE(world.value("text").toString(), "world");
        QCOMPARE(world.value("box").toArray(), (QJsonArray{70, 10, 50, 20}));
        QCOMPARE(world.value("line").toInt(), 0);
        QCOMPARE(world.value("word").toInt(), 1);
        QCOMPARE(world.value("confidence").toDouble(), 0.8);
        QVERIFY(!run.json().contains("segments"));
    }

    void ocrTranslatesLines()
    {
        const HostRun run = runHost(withFakes({"ocr", SAMPLE_IMAGE, "--json", "--translate", "German"}),
                                    {"FAKE_TRANSLATE_READY=1"});
        QCOMPARE(run.exitCode, 0);
        const QJsonArray segments = run.json().value("segments").toArray();
        QCOMPARE(segments.size(), 2);
        QCOMPARE(segments.at(0).toObject().value("text").toString(), "[German] Hello world");
        QCOMPARE(segments.at(1).toObject().value("id").toInt(), 1);
        QCOMPARE(segments.at(1).toObject().value("text").toString(), "[German] 你好");
    }

    void translateArgumentsAndStandardInput_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("arguments") << QStringList{"one", "two words"} << QByteArray()
                                   << QStringList{"[French] one", "[French] two words"};
        QTest::newRow("stdin lines") << QStringList{} << QByteArray("first\nsecond line\n")
                                     << QStringList{"[French] first", "[French] second line"};
    }

    void translateArgumentsAndStandardInput()
    {
        QFETCH(QStringList, texts);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, expected);
        const QStringList ready{"FAKE_TRANSLATE_READY=1"};
        const HostRun run =
            runHost(withFakes(QStringList{"translate", "--to", "French", "--json"} + texts), ready, input);
        QCOMPARE(run.exitCode, 0);
        const QJsonArray segments = run.json().value("segments").toArray();
        QCOMPARE(segments.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(segments.at(i).toObject().value("id").toInt(), int(i));
            QCOMPARE(segments.at(i).toObject().value("text").toString(), expected.at(i));
        }
        const HostRun plain = runHost(withFakes(QStringList{"translate", "--to=French"} + texts), ready, input);
        QCOMPARE(QString::fromUtf8(plain.out).split('\n', Qt::SkipEmptyParts), expected);
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("firstLine");
        const QString overview = "usage: kelo-pane-host COMMAND [OPTIONS] [ARGUMENTS]";
        const QString version = "kelo-pane-host 1.0.0";
        QTest::newRow("--help") << QStringList{"--help"} << overview;
        QTest::newRow("-h") << QStringList{"-h"} << overview;
        QTest::newRow("help") << QStringList{"help"} << overview;
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("scan --version") << QStringList{"scan", "--version"} << version;
        QTest::newRow("scan -h, not an image called -h") << QStringList{"scan", "-h"}
                                                         << "usage: kelo-pane-host scan [OPTIONS] IMAGE...";
        QTest::newRow("ocr --help after an image") << QStringList{"ocr", "a.png", "--help"}
                                                   << "usage: kelo-pane-host ocr [OPTIONS] IMAGE...";
        QTest::newRow("translate -h") << QStringList{"translate", "-h"}
                                      << "usage: kelo-pane-host translate --to LANG [OPTIONS] [TEXT...]";
        QTest::newRow("list --help") << QStringList{"list", "--help"} << "usage: kelo-pane-host list [OPTIONS]";
        QTest::newRow("help scan") << QStringList{"help", "scan"} << "usage: kelo-pane-host scan [OPTIONS] IMAGE...";
    }

    void helpAndVersion()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, firstLine);
        const HostRun run = runHost(args);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out).section('\n', 0, 0), firstLine);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    }

    void commandHelpNamesItsOptions_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        const QStringList common{"-h, --help", "--version", "--plugin-dir <DIR>"};
        QTest::newRow("list") << "list" << common + QStringList{"--json"};
        QTest::newRow("scan") << "scan" << common + QStringList{"--json", "--text", "--annotate <OUT>", "IMAGE"};
        QTest::newRow("ocr") << "ocr" << common + QStringList{"--json", "--text", "--annotate <OUT>",
                                                               "--translate <LANG>", "IMAGE"};
        QTest::newRow("translate") << "translate" << common + QStringList{"--json", "--to <LANG>", "TEXT"};
    }

    void commandHelpNamesItsOptions()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        const QString help = QString::fromUtf8(runHost({command, "--help"}).out);
        for (const QString &option : options)
            QVERIFY2(help.contains(option), qPrintable(option + " missing in:\n" + help));
    }

    // Standard output holds results only; notes and errors go to standard error.
    void outputs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QStringList none;
        const QString codes = "https://kelo-pane.example/track/2026-1187\n4006381333931\n";
        const QString sampleCodes = "@sample: https://kelo-pane.example/track/2026-1187\n@sample: 4006381333931\n";
        QTest::newRow("scan --text") << QStringList{"scan", "--text", "@sample"} << none << "" << 0 << codes << "";
        QTest::newRow("scan standard input") << QStringList{"scan", "--text", "-"} << none << "@sample" << 0 << codes
                                             << "";
        QTest::newRow("standard input as JPEG") << QStringList{"scan", "--text", "-"} << none << "@jpeg" << 0 << codes
                                                << "";
        QTest::newRow("empty standard input") << QStringList{"scan", "-"} << none << "" << 2 << ""
                                              << "cannot read image: -";
        QTest::newRow("--opt=value") << QStringList{"scan", "--plugin-dir=@codescan", "--text", "@sample"} << none << ""
                                     << 0 << codes << "";
        QTest::newRow("display exported") << QStringList{"scan", "--text", "@sample"}
                                          << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:97", "WAYLAND_DISPLAY="}
                                          << "" << 0 << codes << "";
        QTest::newRow("no code found") << QStringList{"scan", "@blank"} << none << "" << 3 << "" << "no codes found";
        QTest::newRow("no code found, JSON") << QStringList{"scan", "--json", "@blank"} << none << "" << 3
                                             << "{\"results\":[]}\n" << "";
        QTest::newRow("several files labelled") << QStringList{"scan", "--text", "@sample", "@blank"} << none << "" << 0
                                                << sampleCodes << "@blank: no codes found";
        QTest::newRow("nothing in any file") << QStringList{"scan", "@blank", "@blank"} << none << "" << 3 << ""
                                             << "@blank: no codes found";
        QTest::newRow("unreadable among several") << QStringList{"scan", "--text", "@sample", "/nonexistent/x.png"}
                                                  << none << "" << 2 << sampleCodes
                                                  << "cannot read image: /nonexistent/x.png";
        QTest::newRow("ocr --text") << QStringList{"ocr", "--text", "@sample"} << none << "" << 0
                                    << "Hello world\n你好\n" << "";
        QTest::newRow("ocr --text translated") << QStringList{"ocr", "--text", "--translate=German", "@sample"}
                                               << QStringList{"FAKE_TRANSLATE_READY=1"} << "" << 0
                                               << "[German] Hello world\n[German] 你好\n" << "";
        QTest::newRow("ocr finds no text") << QStringList{"ocr", "@flat"} << none << "" << 3 << "" << "no text found";
        QTest::newRow("ocr failure among several") << QStringList{"ocr", "--text", "@tiny", "@flat", "@sample"} << none
                                                   << "" << 1 << "@sample: Hello world\n@sample: 你好\n"
                                                   << "@tiny: fake ocr cannot read narrow images\n"
                                                      "@flat: no text found";
        QTest::newRow("tables in blocks headed by their files")
            << QStringList{"ocr", "@sample", "@sample"} << none << "" << 0
            << "@sample:\n" + fakeTokenTable + "\n@sample:\n" + fakeTokenTable << "";
    }

    void outputs()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(QString, input);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const HostRun run = runHost(resolve(withFakes(args)), env, contentOf(input));
        QVERIFY2(run.err.contains(resolve(err)), qPrintable(run.err));
        QCOMPARE(QString::fromUtf8(run.out), resolve(out));
        QCOMPARE(run.exitCode, exitCode);
    }

    void severalFilesInJson()
    {
        const HostRun run = runHost(resolve(withFakes({"scan", "--json", "@sample", "-", "@blank"})), {},
                                    contentOf("@sample"));
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = run.json();
        QCOMPARE(json.keys(), QStringList{"files"});
        const QJsonArray files = json.value("files").toArray();
        QCOMPARE(files.size(), 3);
        const QStringList names{SAMPLE_IMAGE, "-", resolve("@blank")};
        const QList<qsizetype> counts{2, 2, 0};
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QJsonObject file = files.at(i).toObject();
            QCOMPARE(file.keys(), (QStringList{"file", "results"}));
            QCOMPARE(file.value("file").toString(), names.at(i));
            QCOMPARE(file.value("results").toArray().size(), counts.at(i));
        }

        const HostRun ocr = runHost(resolve(withFakes({"ocr", "--json", "--translate", "German", "@sample", "@flat"})),
                                    {"FAKE_TRANSLATE_READY=1"});
        QCOMPARE(ocr.exitCode, 0);
        const QJsonArray ocrFiles = ocr.json().value("files").toArray();
        QCOMPARE(ocrFiles.size(), 2);
        QCOMPARE(ocrFiles.at(0).toObject().keys(), (QStringList{"file", "segments", "tokens"}));
        QCOMPARE(ocrFiles.at(0).toObject().value("tokens").toArray().size(), 4);
        QCOMPARE(ocrFiles.at(1).toObject().value("file").toString(), resolve("@flat"));
        QCOMPARE(ocrFiles.at(1).toObject().value("tokens").toArray().size(), 0);
    }

    // The real plugins say what a user has to do, and the host stops with that.
    void realPluginsUnavailable_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("ocr without models")
            << QStringList{"ocr", "@sample"} << QStringList{} << 2
            << "not available: PP-OCR models not found in: @empty/kelo-pane/models (does not exist), "
               "@empty/kelo-pane/ocr-venv/lib/python*/site-packages/rapidocr/models (does not exist); "
               "needs a detection model (*det*.onnx)";
        QTest::newRow("named model file does not exist")
            << QStringList{"list"} << QStringList{"KELO_PANE_RAPID_DET_MODEL=/nope.onnx"} << 0
            << "available: no: detection model named by KELO_PANE_RAPID_DET_MODEL does not exist: /nope.onnx";
        QTest::newRow("translate without a key")
            << QStringList{"translate", "--to", "German", "hi"} << QStringList{} << 2
            << "not available: missing api key";
        QTest::newRow("ocr --translate without a key")
            << QStringList{"ocr", "--translate", "German", "@sample", "--plugin-dir", "@real", "--plugin-dir", "@fakes"}
            << QStringList{} << 2 << "not available: missing api key";
    }

    void realPluginsUnavailable()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const HostRun run = runHost(resolve(args + QStringList{"--plugin-dir", "@real"}), resolve(isolatedUser + env));
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2((QString::fromUtf8(run.out) + run.err).contains(resolve(message)), qPrintable(run.out + run.err));
    }

    // Where the translation plugin, run by this host, finds its configuration file.
    void translationConfigLocations_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("found");
        QTest::newRow("the host's own folder under XDG_CONFIG_HOME")
            << "config/kelo-pane-host/config.json" << QStringList{"XDG_CONFIG_HOME=@cfg/config"} << true;
        QTest::newRow("the host's own folder, default")
            << "home/.config/kelo-pane-host/config.json" << QStringList{"XDG_CONFIG_HOME"} << true;
        QTest::newRow("kelo-pane under XDG_CONFIG_HOME")
            << "config/kelo-pane/config.json" << QStringList{"XDG_CONFIG_HOME=@cfg/config"} << true;
        QTest::newRow("kelo-pane in the home folder, XDG_CONFIG_HOME elsewhere")
            << "home/.config/kelo-pane/config.json" << QStringList{"XDG_CONFIG_HOME=@cfg/config"} << true;
        QTest::newRow("KELO_PANE_CONFIG") << "any/name.json" << QStringList{"KELO_PANE_CONFIG=@cfg/any/name.json"}
                                          << true;
        QTest::newRow("relative XDG_CONFIG_HOME ignored")
            << "config/kelo-pane-host/config.json" << QStringList{"XDG_CONFIG_HOME=config"} << false;
    }

    void translationConfigLocations()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, env);
        QFETCH(bool, found);
        QTemporaryDir cfg;
        const QString path = cfg.filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile config(path);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(R"({"translation": {"apiKey": "from-the-file"}})");
        config.close();
        QStringList environment = resolve(isolatedUser) + QStringList{"HOME=" + cfg.filePath("home")};
        for (const QString &entry : env)
            environment.append(QString(entry).replace("@cfg", cfg.path()));
        const HostRun run = runHost({"list", "--json", "--plugin-dir", m_realPlugins.path()}, environment);
        QJsonObject translation;
        for (const QJsonValue &plugin : run.json().value("plugins").toArray())
            if (plugin.toObject().value("type") == "translation")
                translation = plugin.toObject();
        QCOMPARE(translation.value("available").toBool(), found);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QStringList none;
        QTest::newRow("no command") << QStringList{} << none << 2 << "no command given";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << none << 2 << "unknown command: frobnicate";
        QTest::newRow("unknown option") << QStringList{"scan", "a.png", "--to", "x"} << none << 2
                                        << "unknown option for scan: --to";
        QTest::newRow("unknown short option") << QStringList{"ocr", "-x", "a.png"} << none << 2
                                              << "unknown option for ocr: -x";
        QTest::newRow("flag with a value") << QStringList{"scan", "--json=yes", "a.png"} << none << 2
                                           << "unexpected value after '--json'";
        QTest::newRow("scan without image") << QStringList{"scan"} << none << 2 << "scan needs at least one IMAGE";
        QTest::newRow("empty value after =") << QStringList{"scan", "--annotate=", "a.png"} << none << 2
                                             << "option --annotate needs a value";
        QTest::newRow("--json with --text") << QStringList{"scan", "--json", "--text", "a.png"} << none << 2
                                            << "--json and --text cannot be combined";
        QTest::newRow("--annotate with several images")
            << QStringList{"scan", "--annotate", "out.png", "a.png", "b.png"} << none << 2
            << "--annotate takes one IMAGE only";
        QTest::newRow("list with an argument") << QStringList{"list", "extra"} << none << 2
                                               << "list takes no arguments";
        QTest::newRow("help for an unknown command") << QStringList{"help", "frobnicate"} << none << 2
                                                     << "unknown command: frobnicate";
        QTest::newRow("-- makes -h an image") << QStringList{"scan", "--", "-h"} << none << 2
                                              << "cannot read image: -h";
        QTest::newRow("option without value") << QStringList{"scan", "a.png", "--annotate"} << none << 2
                                              << "option --annotate needs a value";
        QTest::newRow("translate without language") << QStringList{"translate", "hi"} << none << 2
                                                    << "translate needs --to LANG";
        QTest::newRow("unreadable image") << QStringList{"scan", "/nonexistent/x.png"} << none << 2
                                          << "cannot read image: /nonexistent/x.png";
        // Opening a FIFO would wait for a writer forever.
        QTest::newRow("image is a fifo") << QStringList{"scan", "fifo"} << none << 2
                                         << "fifo.png: not a regular file";
        QTest::newRow("image is a directory") << QStringList{"scan", "dir"} << none << 2
                                              << "dir.png: not a regular file";
        QTest::newRow("image too wide to scan") << QStringList{"scan", "wide", "--plugin-dir", "codescan"} << none
                                                << 1 << "image too large for code scan: 140000x1";
        QTest::newRow("no code-scan plugin") << QStringList{"scan", SAMPLE_IMAGE, "--plugin-dir", "empty"} << none
                                             << 2 << "not available: no code-scan plugin found in ";
        QTest::newRow("no ocr plugin") << QStringList{"ocr", SAMPLE_IMAGE, "--plugin-dir", "codescan"} << none << 2
                                       << "not available: no ocr plugin found in ";
        QTest::newRow("no translation plugin") << QStringList{"translate", "--to", "German", "hi", "--plugin-dir",
                                                              "codescan"}
                                               << none << 2 << "not available: no translation plugin found in ";
        QTest::newRow("ocr fails") << QStringList{"ocr", "tiny", "--plugin-dir", "fakes"} << none << 1
                                   << "fake ocr cannot read narrow images";
        QTest::newRow("ocr --translate, translation not configured")
            << QStringList{"ocr", SAMPLE_IMAGE, "--translate", "German", "--plugin-dir", "fakes"} << none << 2
            << "not available: fake translation is not configured";
        QTest::newRow("translation not configured")
            << QStringList{"translate", "--to", "German", "hi", "--plugin-dir", "fakes"} << none << 2
            << "not available: fake translation is not configured";
        QTest::newRow("ocr provider not available") << QStringList{"ocr", SAMPLE_IMAGE, "--plugin-dir", "fakes"}
                                                    << QStringList{"FAKE_OCR_UNAVAILABLE=1"} << 2
                                                    << "not available: fake ocr has no models";
        QTest::newRow("translation fails") << QStringList{"translate", "--to", "German", "fail", "--plugin-dir", "fakes"}
                                           << QStringList{"FAKE_TRANSLATE_READY=1"} << 1 << "llm http 500: fake failure";
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir scratch;
        const QString tiny = scratch.filePath("tiny.png");
        QVERIFY(QImage(1, 1, QImage::Format_RGB32).save(tiny));
        const QString fifo = scratch.filePath("fifo.png");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString dir = scratch.filePath("dir.png");
        QVERIFY(QDir().mkdir(dir));
        const QString wide = scratch.filePath("wide.png");
        QImage wideImage(140000, 1, QImage::Format_Grayscale8);
        wideImage.fill(255);
        QVERIFY(wideImage.save(wide));
        for (QString &arg : args) {
            if (arg == "empty")
                arg = m_empty.path();
            else if (arg == "codescan")
                arg = m_codeScanOnly.path();
            else if (arg == "fakes")
                arg = FAKE_PLUGIN_DIR;
            else if (arg == "tiny")
                arg = tiny;
            else if (arg == "fifo")
                arg = fifo;
            else if (arg == "dir")
                arg = dir;
            else if (arg == "wide")
                arg = wide;
        }
        const HostRun run = runHost(args, env);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(HostCliTest)
#include "tst_host_cli.moc"

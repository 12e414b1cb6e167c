/*
 * Runs the built kelo-pane-host program as a child process and checks its exit code, standard
 * output and standard error. initTestCase prepares plugin folders and images once in temporary
 * folders; test rows name them by short tokens that are replaced with real paths just before the
 * run. runHost starts the program with a controlled environment and feeds its standard input. The
 * exit codes expected throughout are 0 for success, 1 for work that failed, 2 for bad usage,
 * unreadable input or an unavailable provider, and 3 for nothing found.
 */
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

// What one run of the host left behind. Standard output stays as raw bytes for the JSON parser,
// while standard error is decoded for comparison with messages.
struct HostRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
    // Output that is not a JSON object gives an empty object, so a test then fails on a missing
    // value or a count instead of stopping here.
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

const QString codeScanPlugin = QStringLiteral(KELO_PANE_PLUGIN_DIR "/libkelo-pane-code-scan-zxing.so");
const QString ocrPluginFile = u"libkelo-pane-ocr-rapid.so"_s;
const QString translatePluginFile = u"libkelo-pane-translate-openai.so"_s;

// The user's own settings and models kept out of the plugins' search.
const QStringList isolatedUser{u"HOME=@empty"_s, u"XDG_DATA_HOME=@empty"_s, u"XDG_CONFIG_HOME=@empty"_s,
                               u"KELO_PANE_OCR_MODEL_DIR="_s, u"KELO_PANE_CONFIG="_s, u"KELO_PANE_LLM_API_KEY="_s,
                               u"OPENAI_API_KEY="_s};

// The fake OCR provider's tokens as the table shows them.
const QString fakeTokenTable = u"LINE  WORD  CONF   BOX                  TEXT\n"
                               "0     0     0.900  10.0,10.0 50.0x20.0  Hello\n"
                               "0     1     0.800  70.0,10.0 50.0x20.0  world\n"
                               "1     0     0.700  10.0,40.0 20.0x20.0  你\n"
                               "1     1     0.600  30.0,40.0 20.0x20.0  好\n"_s;

} // namespace

// The temporary folders live as long as the test object and are removed with it, so the slots can
// share their contents and none of them should change these.
class HostCliTest : public QObject
{
    Q_OBJECT

private:
    // Holds a link to the code-scan plugin alone, so a test that names this folder cannot pick up
    // another provider from the build folder.
    QTemporaryDir m_codeScanOnly;
    // Nothing is ever put in here. It serves as a plugin folder without plugins, as an empty home
    // folder and as a directory given in place of an image.
    QTemporaryDir m_empty;
    QTemporaryDir m_images;
    QTemporaryDir m_realPlugins;

    // "@sample", "@jpeg" (the sample as JPEG), "@blank" (no code, no text), "@flat"
    // (1 pixel high: no text from the fake), "@tiny" (1 pixel: the fake fails),
    // "@codescan", "@fakes", "@real" (the built OCR and translation plugins) and
    // "@empty" (plugin folders) stand for their paths.
    QString resolve(QString text) const
    {
        // The parameter is a copy, so replacing in place leaves the caller's text alone. Text
        // without a token comes back unchanged, which lets whole argument lists, messages and
        // expected output go through here.
        return text.replace(u"@sample"_s, QStringLiteral(SAMPLE_IMAGE))
            .replace(u"@jpeg"_s, m_images.filePath(u"sample.jpg"_s))
            .replace(u"@blank"_s, m_images.filePath(u"blank.png"_s))
            .replace(u"@flat"_s, m_images.filePath(u"flat.png"_s))
            .replace(u"@tiny"_s, m_images.filePath(u"tiny.png"_s))
            .replace(u"@codescan"_s, m_codeScanOnly.path())
            .replace(u"@real"_s, m_realPlugins.path())
            .replace(u"@empty"_s, m_empty.path())
            .replace(u"@fakes"_s, QStringLiteral(FAKE_PLUGIN_DIR));
    }

    QStringList resolve(QStringList texts) const
    {
        // Iterates by reference over its own copy of the list and uses the overload above for each
        // entry.
        for (QString &text : texts)
            text = resolve(text);
        return texts;
    }

    QByteArray contentOf(const QString &token) const
    {
        // No token means no standard input. A file that cannot be opened also gives empty bytes,
        // which the host then sees as empty input.
        if (token.isEmpty())
            return {};
        QFile file(resolve(token));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    HostRun runHost(const QStringList &args, const QStringList &env = {}, const QByteArray &input = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child inherits the environment of the test run, so a plugin path set in the
        // developer's shell has to go, or its plugins would turn up in the results.
        environment.remove(u"KELO_PANE_PLUGIN_PATH"_s);
        // "NAME=VALUE" sets a variable, a bare "NAME" removes it.
        for (const QString &entry : env) {
            // Only the first equals sign separates: "A=b=c" sets A to "b=c". "NAME=" sets an empty
            // value, which is not the same as the bare "NAME" that removes the variable.
            if (entry.contains(u'='))
                environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
            else
                environment.remove(entry);
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KELO_PANE_HOST_BIN), args);
        process.write(input);
        // Ends the input after the written bytes. Without it a host that reads standard input to
        // its end would wait until the timeout.
        process.closeWriteChannel();
        // Waits for at most 60 seconds. The call also returns false when the program could not be
        // started; either way qFatal ends the whole test run instead of failing one row.
        if (!process.waitForFinished(60000))
            qFatal("kelo-pane-host did not finish");
        return {process.exitCode(), process.readAllStandardOutput(),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QStringList withFakes(const QStringList &args)
    {
        // The folder with the real code-scan plugin comes first and the fakes second. The options
        // go after the command's own arguments, so the host has to accept options behind image
        // names.
        return args + QStringList{u"--plugin-dir"_s, m_codeScanOnly.path(), u"--plugin-dir"_s, QStringLiteral(FAKE_PLUGIN_DIR)};
    }

private slots:
    // Qt Test calls this slot once before the first test. If a check in it fails, the tests do not
    // run, so they can rely on the folders and images being there.
    void initTestCase()
    {
        // Links instead of copies, with the file name kept, so the tests run against the plugin as
        // it was built.
        QVERIFY(QFile::link(codeScanPlugin, m_codeScanOnly.filePath(u"libkelo-pane-code-scan-zxing.so"_s)));
        // Every plugin is built with the tests, so a missing one fails the run, never skips a case.
        for (const QString &name : {ocrPluginFile, translatePluginFile}) {
            const QString built = QStringLiteral(KELO_PANE_PLUGIN_DIR "/") + name;
            QVERIFY2(QFile::exists(built), qPrintable(u"plugin not built: "_s + built));
            QVERIFY(QFile::link(built, m_realPlugins.filePath(name)));
        }
        // The high quality setting keeps compression marks small, as the codes in the JPEG still
        // have to be readable.
        QVERIFY(QImage(QStringLiteral(SAMPLE_IMAGE)).save(m_images.filePath(u"sample.jpg"_s), "JPEG", 95));
        QImage blank(120, 80, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(blank.save(m_images.filePath(u"blank.png"_s)));
        // 120x1 pixels: wide enough for the fake OCR provider to accept, but with a height below 2
        // it reports success without tokens.
        QVERIFY(blank.copy(0, 0, 120, 1).save(m_images.filePath(u"flat.png"_s)));
        // 1x1 pixel: the fake OCR provider tests the width first, so this image fails instead of
        // reading as empty.
        QVERIFY(blank.copy(0, 0, 1, 1).save(m_images.filePath(u"tiny.png"_s)));
    }

    void listShowsMetadataAndAvailability()
    {
        const HostRun run = runHost(withFakes({u"list"_s, u"--json"_s}));
        // Listing succeeds even though the fake translation provider is unavailable, because
        // availability is part of the report and not an error of the command.
        QCOMPARE(run.exitCode, 0);
        const QJsonArray plugins = run.json().value(u"plugins"_s).toArray();
        QCOMPARE(plugins.size(), 3);
        // The checks go by position: the code-scan plugin has to be the first entry and the fake
        // translation provider the third.
        const QJsonObject scan = plugins.at(0).toObject();
        QCOMPARE(scan.value(u"name"_s).toString(), u"kelo-pane-code-scan-zxing"_s);
        QCOMPARE(scan.value(u"iid"_s).toString(), u"kelo-pane.CodeScanProviderPlugin/1.0"_s);
        QCOMPARE(scan.value(u"className"_s).toString(), u"ZxingCodeScanPlugin"_s);
        QCOMPARE(scan.value(u"providerId"_s).toString(), u"zxing-cpp"_s);
        QCOMPARE(scan.value(u"displayName"_s).toString(), u"ZXing-C++"_s);
        QCOMPARE(scan.value(u"version"_s).toString(), u"1.0.0"_s);
        QCOMPARE(scan.value(u"type"_s).toString(), u"code-scan"_s);
        QCOMPARE(scan.value(u"available"_s).toBool(), true);
        // Compared as files and not as strings, because the plugin folder holds only a link to the
        // built library.
        QCOMPARE(QFileInfo(scan.value(u"file"_s).toString()), QFileInfo(codeScanPlugin));
        const QJsonObject translate = plugins.at(2).toObject();
        QCOMPARE(translate.value(u"type"_s).toString(), u"translation"_s);
        QCOMPARE(translate.value(u"available"_s).toBool(), false);
        // A missing key would also read as false in the line above, so the message shows that the
        // provider really was asked.
        QCOMPARE(translate.value(u"message"_s).toString(), u"fake translation is not configured"_s);
    }

    void pluginFolderChoice_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("pluginPath");
        QTest::addColumn<int>("expectedPlugins");
        // Folders in the variable are separated by colons. The first holds one plugin and the
        // second the two fakes, which makes three.
        QTest::newRow("environment path") << QStringList{u"list"_s, u"--json"_s} << "codescan:fakes" << 3;
        // ":codescan::" splits into four entries, three of them empty. Only the named folder may
        // count, so one plugin is expected.
        QTest::newRow("empty entries skipped") << QStringList{u"list"_s, u"--json"_s} << ":codescan::" << 1;
        // A folder given on the command line replaces the variable instead of adding to it, so the
        // three plugins named there must not appear.
        QTest::newRow("--plugin-dir wins") << QStringList{u"list"_s, u"--json"_s, u"--plugin-dir"_s, u"empty"_s}
                                           << "codescan:fakes" << 0;
        // Naming a folder twice must not list its plugin twice.
        QTest::newRow("same file twice") << QStringList{u"list"_s, u"--json"_s, u"--plugin-dir"_s, u"codescan"_s,
                                                        u"--plugin-dir"_s, u"codescan"_s}
                                         << "" << 1;
    }

    void pluginFolderChoice()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, pluginPath);
        QFETCH(int, expectedPlugins);
        // Hides the member of the same name. These rows use bare words without the @ sign, which
        // are replaced wherever they occur, even inside a colon-separated list.
        const auto resolve = [this](QString text) {
            return text.replace(u"codescan"_s, m_codeScanOnly.path())
                .replace(u"fakes"_s, QStringLiteral(FAKE_PLUGIN_DIR))
                .replace(u"empty"_s, m_empty.path());
        };
        for (QString &arg : args)
            arg = resolve(arg);
        // An empty column leaves the variable unset, as runHost has already removed it, rather
        // than setting it to an empty value.
        const QStringList env = pluginPath.isEmpty() ? QStringList{}
                                                     : QStringList{u"KELO_PANE_PLUGIN_PATH="_s + resolve(pluginPath)};
        const HostRun run = runHost(args, env);
        // A list without plugins counts as nothing found and ends with 3, but it must still print
        // JSON with an empty array.
        QCOMPARE(run.exitCode, expectedPlugins > 0 ? 0 : 3);
        QCOMPARE(run.json().value(u"plugins"_s).toArray().size(), expectedPlugins);
    }

    void scanSampleImage()
    {
        const HostRun run =
            runHost({u"scan"_s, QStringLiteral(SAMPLE_IMAGE), u"--json"_s, u"--plugin-dir"_s, m_codeScanOnly.path()});
        QCOMPARE(run.exitCode, 0);
        // Keyed by format, so the test does not depend on the order in which the codes are found.
        QMap<QString, QString> found;
        for (const QJsonValue &value : run.json().value(u"results"_s).toArray()) {
            const QJsonObject result = value.toObject();
            found.insert(result.value(u"format"_s).toString(), result.value(u"text"_s).toString());
            const QJsonArray points = result.value(u"points"_s).toArray();
            // Each code comes with its four corner points, and each point is an x and y pair.
            QCOMPARE(points.size(), 4);
            QCOMPARE(points.at(0).toArray().size(), 2);
        }
        // A code that was not found reads as an empty string and fails the comparison.
        QCOMPARE(found.value(u"QRCode"_s), u"https://kelo-pane.example/track/2026-1187"_s);
        QCOMPARE(found.value(u"EAN-13"_s), u"4006381333931"_s);
    }

    void annotateWritesMarkedCopy()
    {
        QTemporaryDir out;
        const QString path = out.filePath(u"scan.png"_s);
        const HostRun run = runHost({u"scan"_s, QStringLiteral(SAMPLE_IMAGE), u"--annotate"_s, path, u"--plugin-dir"_s,
                                     m_codeScanOnly.path()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains("QRCode"));
        const QImage original(QStringLiteral(SAMPLE_IMAGE));
        const QImage annotated(path);
        QCOMPARE(annotated.size(), original.size());
        // Both images are brought to the same format first, since images in different formats
        // compare as unequal. What remains is a difference in pixels, so something must have been
        // drawn.
        QVERIFY(annotated.convertToFormat(QImage::Format_RGB32) != original.convertToFormat(QImage::Format_RGB32));

        // The folder "missing" does not exist, so the scan itself works and only writing the copy
        // fails. That is why exit code 1 is expected and not 2.
        const QString unwritable = out.filePath(u"missing/scan.png"_s);
        const HostRun failed = runHost({u"scan"_s, QStringLiteral(SAMPLE_IMAGE), u"--annotate"_s, unwritable,
                                        u"--plugin-dir"_s, m_codeScanOnly.path()});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.startsWith(u"cannot write "_s + unwritable), qPrintable(failed.err));
    }

    void ocrThroughProvider()
    {
        const HostRun run = runHost(withFakes({u"ocr"_s, QStringLiteral(SAMPLE_IMAGE), u"--json"_s}));
        QCOMPARE(run.exitCode, 0);
        const QJsonArray tokens = run.json().value(u"tokens"_s).toArray();
        QCOMPARE(tokens.size(), 4);
        // The second of the fake provider's four tokens; its box is printed as x, y, width and
        // height.
        const QJsonObject world = tokens.at(1).toObject();
        QCOMPARE(world.value(u"text"_s).toString(), u"world"_s);
        QCOMPARE(world.value(u"box"_s).toArray(), (QJsonArray{70, 10, 50, 20}));
        QCOMPARE(world.value(u"line"_s).toInt(), 0);
        QCOMPARE(world.value(u"word"_s).toInt(), 1);
        QCOMPARE(world.value(u"confidence"_s).toDouble(), 0.8);
        // The segments key belongs to --translate and must be absent without it, not just empty.
        QVERIFY(!run.json().contains(u"segments"_s));
    }

    void ocrTranslatesLines()
    {
        const HostRun run = runHost(withFakes({u"ocr"_s, QStringLiteral(SAMPLE_IMAGE), u"--json"_s, u"--translate"_s,
                                               u"German"_s}),
                                    {u"FAKE_TRANSLATE_READY=1"_s});
        QCOMPARE(run.exitCode, 0);
        const QJsonArray segments = run.json().value(u"segments"_s).toArray();
        // The four tokens lie on two lines, giving two segments. "Hello" ends at x 60 and "world"
        // starts at 70, so a space goes between them; the first CJK character ends at 30 where the
        // second starts, so those are joined directly.
        QCOMPARE(segments.size(), 2);
        QCOMPARE(segments.at(0).toObject().value(u"text"_s).toString(), u"[German] Hello world"_s);
        QCOMPARE(segments.at(1).toObject().value(u"id"_s).toInt(), 1);
        QCOMPARE(segments.at(1).toObject().value(u"text"_s).toString(), u"[German] 你好"_s);
    }

    void ocrTranslatesParagraphs()
    {
        // Without this variable the fake translation provider reports itself as unavailable and
        // the host would stop with exit code 2.
        const QStringList ready{u"FAKE_TRANSLATE_READY=1"_s};
        const HostRun run = runHost(withFakes({u"ocr"_s, QStringLiteral(SAMPLE_IMAGE), u"--json"_s, u"--translate"_s,
                                               u"German"_s, u"--paragraphs"_s}),
                                    ready);
        QCOMPARE(run.exitCode, 0);
        const QJsonArray segments = run.json().value(u"segments"_s).toArray();
        // With --paragraphs the two lines become one segment with id 0, joined by a space, so the
        // translator sees the text as a whole and adds its prefix once.
        QCOMPARE(segments.size(), 1);
        QCOMPARE(segments.at(0).toObject().value(u"id"_s).toInt(), 0);
        QCOMPARE(segments.at(0).toObject().value(u"text"_s).toString(), u"[German] Hello world 你好"_s);
        // Joining paragraphs also works on plain text, without a translator. The options stand
        // before the image here, unlike in the run above.
        const HostRun text = runHost(withFakes({u"ocr"_s, u"--text"_s, u"--paragraphs"_s, QStringLiteral(SAMPLE_IMAGE)}));
        QCOMPARE(QString::fromUtf8(text.out), u"Hello world 你好\n"_s);
    }

    void translateArgumentsAndStandardInput_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("arguments") << QStringList{u"one"_s, u"two words"_s} << QByteArray()
                                   << QStringList{u"[French] one"_s, u"[French] two words"_s};
        // Without text arguments the host reads standard input and makes one segment of each line.
        // The newline at the end must not add an empty third one.
        QTest::newRow("stdin lines") << QStringList{} << QByteArray("first\nsecond line\n")
                                     << QStringList{u"[French] first"_s, u"[French] second line"_s};
    }

    void translateArgumentsAndStandardInput()
    {
        QFETCH(QStringList, texts);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, expected);
        const QStringList ready{u"FAKE_TRANSLATE_READY=1"_s};
        const HostRun run =
            runHost(withFakes(QStringList{u"translate"_s, u"--to"_s, u"French"_s, u"--json"_s} + texts), ready, input);
        QCOMPARE(run.exitCode, 0);
        const QJsonArray segments = run.json().value(u"segments"_s).toArray();
        QCOMPARE(segments.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // Ids count the texts from 0 in the order given.
            QCOMPARE(segments.at(i).toObject().value(u"id"_s).toInt(), int(i));
            QCOMPARE(segments.at(i).toObject().value(u"text"_s).toString(), expected.at(i));
        }
        // Same texts as plain output, this time with the language in the --to=VALUE form.
        // Splitting leaves an empty part behind the last newline, which is skipped before the
        // comparison.
        const HostRun plain = runHost(withFakes(QStringList{u"translate"_s, u"--to=French"_s} + texts), ready, input);
        QCOMPARE(QString::fromUtf8(plain.out).split(u'\n', Qt::SkipEmptyParts), expected);
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("firstLine");
        const QString overview = u"usage: kelo-pane-host COMMAND [OPTIONS] [ARGUMENTS]"_s;
        const QString version = u"kelo-pane-host 1.0.0"_s;
        QTest::newRow("--help") << QStringList{u"--help"_s} << overview;
        QTest::newRow("-h") << QStringList{u"-h"_s} << overview;
        QTest::newRow("help") << QStringList{u"help"_s} << overview;
        QTest::newRow("--version") << QStringList{u"--version"_s} << version;
        QTest::newRow("scan --version") << QStringList{u"scan"_s, u"--version"_s} << version;
        QTest::newRow("scan -h, not an image called -h") << QStringList{u"scan"_s, u"-h"_s}
                                                         << "usage: kelo-pane-host scan [OPTIONS] IMAGE...";
        // No file a.png is set up for this row. Help has to win before the host tries to open any
        // image, or the run would end with an error.
        QTest::newRow("ocr --help after an image") << QStringList{u"ocr"_s, u"a.png"_s, u"--help"_s}
                                                   << "usage: kelo-pane-host ocr [OPTIONS] IMAGE...";
        QTest::newRow("translate -h") << QStringList{u"translate"_s, u"-h"_s}
                                      << "usage: kelo-pane-host translate --to LANG [OPTIONS] [TEXT...]";
        QTest::newRow("list --help") << QStringList{u"list"_s, u"--help"_s} << "usage: kelo-pane-host list [OPTIONS]";
        // "help scan" must print the same first line as "scan -h" above.
        QTest::newRow("help scan") << QStringList{u"help"_s, u"scan"_s} << "usage: kelo-pane-host scan [OPTIONS] IMAGE...";
    }

    void helpAndVersion()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, firstLine);
        const HostRun run = runHost(args);
        QCOMPARE(run.exitCode, 0);
        // Only the first line is compared, so the rest of the help text can change without
        // touching these rows.
        QCOMPARE(QString::fromUtf8(run.out).section(u'\n', 0, 0), firstLine);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    }

    void commandHelpNamesItsOptions_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("options");
        // Options that the help of all four commands has to name, spelled with their placeholders
        // as the help prints them.
        const QStringList common{u"-h, --help"_s, u"--version"_s, u"--plugin-dir <DIR>"_s};
        QTest::newRow("list") << "list" << common + QStringList{u"--json"_s};
        QTest::newRow("scan") << "scan" << common + QStringList{u"--json"_s, u"--text"_s, u"--annotate <OUT>"_s, u"IMAGE"_s};
        QTest::newRow("ocr") << "ocr" << common + QStringList{u"--json"_s, u"--text"_s, u"--annotate <OUT>"_s,
                                                               u"--translate <LANG>"_s, u"--paragraphs"_s, u"IMAGE"_s};
        QTest::newRow("translate") << "translate" << common + QStringList{u"--json"_s, u"--to <LANG>"_s, u"TEXT"_s};
    }

    void commandHelpNamesItsOptions()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        const QString help = QString::fromUtf8(runHost({command, u"--help"_s}).out);
        // On a failure the message holds the option and the whole help text, so the reason can be
        // seen without running the host by hand.
        for (const QString &option : options)
            QVERIFY2(help.contains(option), qPrintable(option + u" missing in:\n"_s + help));
    }

    // Standard output holds results only; notes and errors go to standard error.
    void outputs_data()
    {
        // Tokens such as @sample may be used in args, input, out and err. The input column names a
        // file whose bytes are piped in; left empty, standard input is empty too.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QStringList none;
        // The sample image holds two codes. For a single image --text prints their contents alone,
        // one per line.
        const QString codes = u"https://kelo-pane.example/track/2026-1187\n4006381333931\n"_s;
        // As soon as several images are given, each line starts with the name of its file, even if
        // only one of them has a result.
        const QString sampleCodes = u"@sample: https://kelo-pane.example/track/2026-1187\n@sample: 4006381333931\n"_s;
        QTest::newRow("scan --text") << QStringList{u"scan"_s, u"--text"_s, u"@sample"_s} << none << "" << 0 << codes << "";
        // A lone "-" as the image means standard input, where the host gets the bytes without a
        // file name. The JPEG row below shows that the format is found from the content.
        QTest::newRow("scan standard input") << QStringList{u"scan"_s, u"--text"_s, u"-"_s} << none << "@sample" << 0 << codes
                                             << "";
        QTest::newRow("standard input as JPEG") << QStringList{u"scan"_s, u"--text"_s, u"-"_s} << none << "@jpeg" << 0 << codes
                                                << "";
        // Zero bytes are no image, so this is unreadable input with exit code 2 and not an image
        // without codes, which would give 3.
        QTest::newRow("empty standard input") << QStringList{u"scan"_s, u"-"_s} << none << "" << 2 << ""
                                              << "cannot read image: -";
        QTest::newRow("--opt=value") << QStringList{u"scan"_s, u"--plugin-dir=@codescan"_s, u"--text"_s, u"@sample"_s} << none << ""
                                     << 0 << codes << "";
        // Desktop settings in the environment must not change the result, because a scan needs no
        // window system.
        QTest::newRow("display exported") << QStringList{u"scan"_s, u"--text"_s, u"@sample"_s}
                                          << QStringList{u"QT_QPA_PLATFORM=xcb"_s, u"DISPLAY=:97"_s, u"WAYLAND_DISPLAY="_s}
                                          << "" << 0 << codes << "";
        QTest::newRow("no code found") << QStringList{u"scan"_s, u"@blank"_s} << none << "" << 3 << "" << "no codes found";
        // In JSON mode an empty result is still printed as a complete object, while the exit code
        // remains 3 as in the plain case.
        QTest::newRow("no code found, JSON") << QStringList{u"scan"_s, u"--json"_s, u"@blank"_s} << none << "" << 3
                                             << "{\"results\":[]}\n" << "";
        // One image with codes is enough for exit code 0. The blank one only adds a note on
        // standard error.
        QTest::newRow("several files labelled") << QStringList{u"scan"_s, u"--text"_s, u"@sample"_s, u"@blank"_s} << none << "" << 0
                                                << sampleCodes << "@blank: no codes found";
        // Code 3 is for the case that none of the images had a result.
        QTest::newRow("nothing in any file") << QStringList{u"scan"_s, u"@blank"_s, u"@blank"_s} << none << "" << 3 << ""
                                             << "@blank: no codes found";
        // An unreadable file sets exit code 2 even though another one was scanned, and the results
        // of that one are still printed.
        QTest::newRow("unreadable among several") << QStringList{u"scan"_s, u"--text"_s, u"@sample"_s, u"/nonexistent/x.png"_s}
                                                  << none << "" << 2 << sampleCodes
                                                  << "cannot read image: /nonexistent/x.png";
        // Scanned at once, the files still print in the order given, failures in their places.
        QTest::newRow("failures among several scans in order")
            << QStringList{u"scan"_s, u"--text"_s, u"@blank"_s, u"/nonexistent/x.png"_s, u"@sample"_s, u"@empty"_s,
                           u"@sample"_s, u"@blank"_s}
            << none << "" << 2 << sampleCodes + sampleCodes
            << "@blank: no codes found\ncannot read image: /nonexistent/x.png\n"
               "cannot read image: @empty: not a regular file\n@blank: no codes found\n";
        // The fake provider's words are joined to one text line for each line index, the way
        // --translate joins them.
        QTest::newRow("ocr --text") << QStringList{u"ocr"_s, u"--text"_s, u"@sample"_s} << none << "" << 0
                                    << "Hello world\n你好\n" << "";
        QTest::newRow("ocr --text translated") << QStringList{u"ocr"_s, u"--text"_s, u"--translate=German"_s, u"@sample"_s}
                                               << QStringList{u"FAKE_TRANSLATE_READY=1"_s} << "" << 0
                                               << "[German] Hello world\n[German] 你好\n" << "";
        QTest::newRow("ocr finds no text") << QStringList{u"ocr"_s, u"@flat"_s} << none << "" << 3 << "" << "no text found";
        // A failure of the provider gives exit code 1, the other images are still processed, and
        // it outranks both the empty result and the success.
        QTest::newRow("ocr failure among several") << QStringList{u"ocr"_s, u"--text"_s, u"@tiny"_s, u"@flat"_s, u"@sample"_s} << none
                                                   << "" << 1 << "@sample: Hello world\n@sample: 你好\n"
                                                   << "@tiny: fake ocr cannot read narrow images\n"
                                                      "@flat: no text found";
        // Without --text or --json the tokens come as a table. With several images each table has
        // its file name above it and a blank line before the next block.
        QTest::newRow("tables in blocks headed by their files")
            << QStringList{u"ocr"_s, u"@sample"_s, u"@sample"_s} << none << "" << 0
            << u"@sample:\n"_s + fakeTokenTable + u"\n@sample:\n"_s + fakeTokenTable << "";
    }

    void outputs()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(QString, input);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // Tokens are replaced after the fake folders have been added, so the complete argument
        // list goes through resolve once.
        const HostRun run = runHost(resolve(withFakes(args)), env, contentOf(input));
        // Checked first, so that the host's own message shows up when a row fails. The text only
        // has to be contained, so an empty err column sets no condition on standard error.
        QVERIFY2(run.err.contains(resolve(err)), qPrintable(run.err));
        QCOMPARE(QString::fromUtf8(run.out), resolve(out));
        QCOMPARE(run.exitCode, exitCode);
    }

    void severalScansInJsonInOrder()
    {
        QStringList args{u"scan"_s, u"--json"_s};
        QStringList names;
        for (int i = 0; i < 24; ++i) {
            // Of the 24 files every third is blank, at 2, 5 and so on up to 23, and number 7 does
            // not exist. That leaves 8 blank images, 1 unreadable file and 15 samples in a mixed
            // order.
            const QString file = i % 3 == 2 ? u"@blank"_s : i == 7 ? u"/nonexistent/y.png"_s : u"@sample"_s;
            args.append(file);
            // A file that cannot be read gets no entry in the JSON output, so 23 names are
            // expected.
            if (file != "/nonexistent/y.png"_L1)
                names.append(resolve(file));
        }
        const HostRun run = runHost(resolve(withFakes(args)));
        QCOMPARE(run.exitCode, 2);
        // An exact comparison: in JSON mode blank images add no note, so the unreadable file must
        // be the only line.
        QCOMPARE(run.err, u"cannot read image: /nonexistent/y.png\n"_s);
        const QJsonArray files = run.json().value(u"files"_s).toArray();
        QStringList found;
        for (const QJsonValue &file : files) {
            found.append(file.toObject().value(u"file"_s).toString());
            const bool blank = found.constLast() == resolve(u"@blank"_s);
            // Each sample image has two codes. Results attached to the wrong file would give 2 for
            // a blank image or 0 for a sample.
            QCOMPARE(file.toObject().value(u"results"_s).toArray().size(), blank ? 0 : 2);
        }
        // Comparing whole lists catches a changed order as well as missing or extra entries.
        QCOMPARE(found, names);
    }

    void severalFilesInJson()
    {
        const HostRun run = runHost(resolve(withFakes({u"scan"_s, u"--json"_s, u"@sample"_s, u"-"_s, u"@blank"_s})), {},
                                    contentOf(u"@sample"_s));
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = run.json();
        // With several images "files" is the only key at the top; a single image has its results
        // there directly.
        QCOMPARE(json.keys(), QStringList{u"files"_s});
        const QJsonArray files = json.value(u"files"_s).toArray();
        QCOMPARE(files.size(), 3);
        // Standard input is listed under the name it was given, "-".
        const QStringList names{QStringLiteral(SAMPLE_IMAGE), u"-"_s, resolve(u"@blank"_s)};
        const QList<qsizetype> counts{2, 2, 0};
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QJsonObject file = files.at(i).toObject();
            // QJsonObject returns its keys sorted, so the expected lists here and below are in
            // alphabetical order, whatever order the host writes them in.
            QCOMPARE(file.keys(), (QStringList{u"file"_s, u"results"_s}));
            QCOMPARE(file.value(u"file"_s).toString(), names.at(i));
            QCOMPARE(file.value(u"results"_s).toArray().size(), counts.at(i));
        }

        const HostRun ocr = runHost(resolve(withFakes({u"ocr"_s, u"--json"_s, u"--translate"_s, u"German"_s,
                                                       u"@sample"_s, u"@flat"_s})),
                                    {u"FAKE_TRANSLATE_READY=1"_s});
        // The flat image has no text, but the sample has, so the run counts as a success and both
        // files get an entry.
        QCOMPARE(ocr.exitCode, 0);
        const QJsonArray ocrFiles = ocr.json().value(u"files"_s).toArray();
        QCOMPARE(ocrFiles.size(), 2);
        QCOMPARE(ocrFiles.at(0).toObject().keys(), (QStringList{u"file"_s, u"segments"_s, u"tokens"_s}));
        QCOMPARE(ocrFiles.at(0).toObject().value(u"tokens"_s).toArray().size(), 4);
        QCOMPARE(ocrFiles.at(1).toObject().value(u"file"_s).toString(), resolve(u"@flat"_s));
        QCOMPARE(ocrFiles.at(1).toObject().value(u"tokens"_s).toArray().size(), 0);
    }

    // The real plugins say what a user has to do, and the host stops with that.
    void realPluginsUnavailable_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // The row adds no variables of its own, so home and data folder both point to the empty
        // folder. The message then has to name the places that were searched in it.
        QTest::newRow("ocr without models")
            << QStringList{u"ocr"_s, u"@sample"_s} << QStringList{} << 2
            << "not available: PP-OCR models not found in: @empty/kelo-pane/models (does not exist), "
               "@empty/kelo-pane/ocr-venv/lib/python*/site-packages/rapidocr/models (does not exist); "
               "needs a detection model (*det*.onnx)";
        // list reports an unavailable provider in its output and still ends with 0, whereas ocr in
        // the row above stops with 2.
        QTest::newRow("named model file does not exist")
            << QStringList{u"list"_s} << QStringList{u"KELO_PANE_RAPID_DET_MODEL=/nope.onnx"_s} << 0
            << "available: no: detection model named by KELO_PANE_RAPID_DET_MODEL does not exist: /nope.onnx";
        // Detection model, recognition model and dictionary are enough to be available. The
        // missing classifier only adds a remark behind the "yes".
        QTest::newRow("ocr without the direction classifier")
            << QStringList{u"list"_s}
            << QStringList{QStringLiteral("KELO_PANE_RAPID_DET_MODEL=" KELO_PANE_TEST_MODEL_DIR "/ch_PP-OCRv4_det_infer.onnx"),
                           QStringLiteral("KELO_PANE_RAPID_REC_MODEL=" KELO_PANE_TEST_MODEL_DIR "/ch_PP-OCRv4_rec_infer.onnx"),
                           QStringLiteral("KELO_PANE_RAPID_REC_DICT=" KELO_PANE_TEST_MODEL_DIR "/ppocr_keys_v1.txt")}
            << 0
            << "available: yes; no direction classifier (*cls*.onnx) found: text turned 90, 180 or 270 degrees "
               "will not be read";
        QTest::newRow("translate without a key")
            << QStringList{u"translate"_s, u"--to"_s, u"German"_s, u"hi"_s} << QStringList{} << 2
            << "not available: missing api key";
        // The test appends @real once more. A plugin found twice counts once, so the repeated
        // folder changes nothing.
        QTest::newRow("ocr --translate without a key")
            << QStringList{u"ocr"_s, u"--translate"_s, u"German"_s, u"@sample"_s, u"--plugin-dir"_s, u"@real"_s, u"--plugin-dir"_s, u"@fakes"_s}
            << QStringList{} << 2 << "not available: missing api key";
    }

    void realPluginsUnavailable()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // A row's variables come after the common ones, so a row can override an isolated setting,
        // because runHost applies the entries in order.
        const HostRun run = runHost(resolve(args + QStringList{u"--plugin-dir"_s, u"@real"_s}), resolve(isolatedUser + env));
        QCOMPARE(run.exitCode, exitCode);
        // list writes availability to standard output and ocr writes its error to standard error.
        // Searching both together lets one message column serve both kinds of row.
        QVERIFY2((QString::fromUtf8(run.out) + run.err).contains(resolve(message)),
                 qPrintable(QString::fromUtf8(run.out) + run.err));
    }

    // Where the translation plugin, run by this host, finds its configuration file.
    void translationConfigLocations_data()
    {
        // file is the path of the configuration file below a fresh folder, env points the host to
        // that folder through @cfg, and found says whether the plugin should discover it.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("found");
        QTest::newRow("the host's own folder under XDG_CONFIG_HOME")
            << "config/kelo-pane-host/config.json" << QStringList{u"XDG_CONFIG_HOME=@cfg/config"_s} << true;
        // The name without an equals sign removes the variable, so the default of .config in the
        // home folder applies.
        QTest::newRow("the host's own folder, default")
            << "home/.config/kelo-pane-host/config.json" << QStringList{u"XDG_CONFIG_HOME"_s} << true;
        QTest::newRow("kelo-pane under XDG_CONFIG_HOME")
            << "config/kelo-pane/config.json" << QStringList{u"XDG_CONFIG_HOME=@cfg/config"_s} << true;
        // The variable points to a folder that this row does not create, so the plugin has to go
        // on to the home folder.
        QTest::newRow("kelo-pane in the home folder, XDG_CONFIG_HOME elsewhere")
            << "home/.config/kelo-pane/config.json" << QStringList{u"XDG_CONFIG_HOME=@cfg/config"_s} << true;
        QTest::newRow("KELO_PANE_CONFIG") << "any/name.json" << QStringList{u"KELO_PANE_CONFIG=@cfg/any/name.json"_s}
                                          << true;
        QTest::newRow("relative XDG_CONFIG_HOME ignored")
            << "config/kelo-pane-host/config.json" << QStringList{u"XDG_CONFIG_HOME=config"_s} << false;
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
        // An API key is all the file needs for the plugin to report itself as available, which
        // makes availability a sign that the file was found.
        config.write(R"({"translation": {"apiKey": "from-the-file"}})");
        // Closing writes out buffered data before the host reads the file.
        config.close();
        // isolatedUser already sets HOME to the empty folder. This later entry overrides it, and
        // the row's own entries follow last.
        QStringList environment = resolve(isolatedUser) + QStringList{u"HOME="_s + cfg.filePath(u"home"_s)};
        // replace changes a string in place, so each entry is copied before @cfg is filled in.
        for (const QString &entry : env)
            environment.append(QString(entry).replace(u"@cfg"_s, cfg.path()));
        const HostRun run = runHost({u"list"_s, u"--json"_s, u"--plugin-dir"_s, m_realPlugins.path()}, environment);
        QJsonObject translation;
        // The folder also holds the OCR plugin, so the translation entry is picked by its type and
        // not by position.
        for (const QJsonValue &plugin : run.json().value(u"plugins"_s).toArray())
            if (plugin.toObject().value(u"type"_s) == "translation"_L1)
                translation = plugin.toObject();
        QCOMPARE(translation.value(u"available"_s).toBool(), found);
    }

    void failures_data()
    {
        // Bare words such as tiny, fifo, wide, codescan and empty stand for paths that failures()
        // puts in. A message needs to be only a part of what the host prints.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QStringList none;
        QTest::newRow("no command") << QStringList{} << none << 2 << "no command given";
        QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << none << 2 << "unknown command: frobnicate";
        // The images named a.png, b.png and the like are not created. Mistakes on the command line
        // have to be reported before any image is opened, or the message would be about an
        // unreadable file.
        QTest::newRow("unknown option") << QStringList{u"scan"_s, u"a.png"_s, u"--to"_s, u"x"_s} << none << 2
                                        << "unknown option for scan: --to";
        QTest::newRow("unknown short option") << QStringList{u"ocr"_s, u"-x"_s, u"a.png"_s} << none << 2
                                              << "unknown option for ocr: -x";
        // --json is a switch, so a value attached to it is refused and not ignored.
        QTest::newRow("flag with a value") << QStringList{u"scan"_s, u"--json=yes"_s, u"a.png"_s} << none << 2
                                           << "unexpected value after '--json'";
        QTest::newRow("scan without image") << QStringList{u"scan"_s} << none << 2 << "scan needs at least one IMAGE";
        // An empty value behind the equals sign counts as no value, with the same message as an
        // option at the end of the line.
        QTest::newRow("empty value after =") << QStringList{u"scan"_s, u"--annotate="_s, u"a.png"_s} << none << 2
                                             << "option --annotate needs a value";
        QTest::newRow("--json with --text") << QStringList{u"scan"_s, u"--json"_s, u"--text"_s, u"a.png"_s} << none << 2
                                            << "--json and --text cannot be combined";
        // Without --text or --translate there is no joined text for --paragraphs to act on.
        QTest::newRow("--paragraphs without text") << QStringList{u"ocr"_s, u"--paragraphs"_s, u"a.png"_s} << none << 2
                                                   << "--paragraphs needs --text or --translate";
        QTest::newRow("--annotate with several images")
            << QStringList{u"scan"_s, u"--annotate"_s, u"out.png"_s, u"a.png"_s, u"b.png"_s} << none << 2
            << "--annotate takes one IMAGE only";
        QTest::newRow("list with an argument") << QStringList{u"list"_s, u"extra"_s} << none << 2
                                               << "list takes no arguments";
        QTest::newRow("help for an unknown command") << QStringList{u"help"_s, u"frobnicate"_s} << none << 2
                                                     << "unknown command: frobnicate";
        // After "--" nothing is an option any more, so -h is taken as a file name and cannot be
        // read. Without it the same argument prints help.
        QTest::newRow("-- makes -h an image") << QStringList{u"scan"_s, u"--"_s, u"-h"_s} << none << 2
                                              << "cannot read image: -h";
        QTest::newRow("option without value") << QStringList{u"scan"_s, u"a.png"_s, u"--annotate"_s} << none << 2
                                              << "option --annotate needs a value";
        QTest::newRow("translate without language") << QStringList{u"translate"_s, u"hi"_s} << none << 2
                                                    << "translate needs --to LANG";
        QTest::newRow("unreadable image") << QStringList{u"scan"_s, u"/nonexistent/x.png"_s} << none << 2
                                          << "cannot read image: /nonexistent/x.png";
        // Opening a FIFO would wait for a writer forever.
        QTest::newRow("image is a fifo") << QStringList{u"scan"_s, u"fifo"_s} << none << 2
                                         << "fifo.png: not a regular file";
        QTest::newRow("image is a directory") << QStringList{u"scan"_s, u"dir"_s} << none << 2
                                              << "dir.png: not a regular file";
        // The image can be read, so this is not bad input: the scan itself refuses the width of
        // 140000 pixels, which gives exit code 1.
        QTest::newRow("image too wide to scan") << QStringList{u"scan"_s, u"wide"_s, u"--plugin-dir"_s, u"codescan"_s} << none
                                                << 1 << "image too large for code scan: 140000x1";
        // The expected message stops before the folder name, which differs from run to run.
        QTest::newRow("no code-scan plugin") << QStringList{u"scan"_s, QStringLiteral(SAMPLE_IMAGE), u"--plugin-dir"_s, u"empty"_s} << none
                                             << 2 << "not available: no code-scan plugin found in ";
        QTest::newRow("no ocr plugin") << QStringList{u"ocr"_s, QStringLiteral(SAMPLE_IMAGE), u"--plugin-dir"_s, u"codescan"_s} << none << 2
                                       << "not available: no ocr plugin found in ";
        QTest::newRow("no translation plugin") << QStringList{u"translate"_s, u"--to"_s, u"German"_s, u"hi"_s, u"--plugin-dir"_s,
                                                              u"codescan"_s}
                                               << none << 2 << "not available: no translation plugin found in ";
        QTest::newRow("ocr fails") << QStringList{u"ocr"_s, u"tiny"_s, u"--plugin-dir"_s, u"fakes"_s} << none << 1
                                   << "fake ocr cannot read narrow images";
        // The OCR provider is available here, yet the run must end without printing any recognized
        // text, since failures() expects empty standard output.
        QTest::newRow("ocr --translate, translation not configured")
            << QStringList{u"ocr"_s, QStringLiteral(SAMPLE_IMAGE), u"--translate"_s, u"German"_s, u"--plugin-dir"_s, u"fakes"_s} << none << 2
            << "not available: fake translation is not configured";
        QTest::newRow("translation not configured")
            << QStringList{u"translate"_s, u"--to"_s, u"German"_s, u"hi"_s, u"--plugin-dir"_s, u"fakes"_s} << none << 2
            << "not available: fake translation is not configured";
        QTest::newRow("ocr provider not available") << QStringList{u"ocr"_s, QStringLiteral(SAMPLE_IMAGE), u"--plugin-dir"_s, u"fakes"_s}
                                                    << QStringList{u"FAKE_OCR_UNAVAILABLE=1"_s} << 2
                                                    << "not available: fake ocr has no models";
        // The text "fail" makes the fake translator give up. The provider was available and failed
        // while working, hence 1 and not 2.
        QTest::newRow("translation fails") << QStringList{u"translate"_s, u"--to"_s, u"German"_s, u"fail"_s, u"--plugin-dir"_s, u"fakes"_s}
                                           << QStringList{u"FAKE_TRANSLATE_READY=1"_s} << 1 << "llm http 500: fake failure";
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Special files are made anew for each row and vanish with this folder, so rows cannot
        // affect one another.
        QTemporaryDir scratch;
        const QString tiny = scratch.filePath(u"tiny.png"_s);
        QVERIFY(QImage(1, 1, QImage::Format_RGB32).save(tiny));
        // The names of the pipe and the directory end in .png, so the host has to look at the kind
        // of file and cannot reject them by their extension.
        const QString fifo = scratch.filePath(u"fifo.png"_s);
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString dir = scratch.filePath(u"dir.png"_s);
        QVERIFY(QDir().mkdir(dir));
        const QString wide = scratch.filePath(u"wide.png"_s);
        // One byte per pixel and a single row keep this very wide image small in memory.
        QImage wideImage(140000, 1, QImage::Format_Grayscale8);
        wideImage.fill(255);
        QVERIFY(wideImage.save(wide));
        // Only a whole argument is compared, so "a.png" or the text "fail" passes through
        // unchanged.
        for (QString &arg : args) {
            if (arg == "empty"_L1)
                arg = m_empty.path();
            else if (arg == "codescan"_L1)
                arg = m_codeScanOnly.path();
            else if (arg == "fakes"_L1)
                arg = QStringLiteral(FAKE_PLUGIN_DIR);
            else if (arg == "tiny"_L1)
                arg = tiny;
            else if (arg == "fifo"_L1)
                arg = fifo;
            else if (arg == "dir"_L1)
                arg = dir;
            else if (arg == "wide"_L1)
                arg = wide;
        }
        const HostRun run = runHost(args, env);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Holds for every row: a failed command leaves standard output empty, so a script reading
        // it never takes an error message for a result.
        QVERIFY(run.out.isEmpty());
    }
};

// The tests start processes and handle images in memory, so an application object without a GUI is
// enough and no display is needed.
QTEST_GUILESS_MAIN(HostCliTest)
#include "tst_host_cli.moc"

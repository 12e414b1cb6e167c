#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

struct HostRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

const QString codeScanPlugin = QStringLiteral(KELO_PANE_PLUGIN_DIR "/libkelo-pane-code-scan-zxing.so");

} // namespace

class HostCliTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_codeScanOnly;
    QTemporaryDir m_empty;

    HostRun runHost(const QStringList &args, const QStringList &env = {}, const QByteArray &input = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("KELO_PANE_PLUGIN_PATH");
        for (const QString &entry : env)
            environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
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
        QCOMPARE(run.exitCode, 0);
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
        const HostRun run = runHost(withFakes(QStringList{"translate", "--to", "French", "--json"} + texts), {}, input);
        QCOMPARE(run.exitCode, 0);
        const QJsonArray segments = run.json().value("segments").toArray();
        QCOMPARE(segments.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(segments.at(i).toObject().value("id").toInt(), int(i));
            QCOMPARE(segments.at(i).toObject().value("text").toString(), expected.at(i));
        }
        const HostRun plain = runHost(withFakes(QStringList{"translate", "--to", "French"} + texts), {}, input);
        QCOMPARE(QString::fromUtf8(plain.out).split('\n', Qt::SkipEmptyParts), expected);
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
        QTest::newRow("scan without image") << QStringList{"scan"} << none << 2 << "scan needs exactly one IMAGE";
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
        QTest::newRow("translation not configured")
            << QStringList{"ocr", SAMPLE_IMAGE, "--translate", "German", "--plugin-dir", "fakes"} << none << 1
            << "translation not available: fake translation is not configured";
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

#include "host_options.h"
#include "image_batch.h"
#include "host_output.h"
#include "ocr_lines.h"

#include <QtTest>

#include <atomic>
#include <vector>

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
        QTest::newRow("words with a gap") << QList<OcrToken>{{u"Hello"_s, QRectF(0, 0, 50, 20), 0, 0, 1},
                                                             {u"world"_s, QRectF(60, 0, 50, 20), 0, 1, 1}}
                                          << QList<int>{0} << QStringList{u"Hello world"_s};
        QTest::newRow("punctuation close to its word") << QList<OcrToken>{{u"kelo"_s, QRectF(0, 0, 35, 26), 0, 0, 1},
                                                                          {u"-"_s, QRectF(39, 0, 4, 26), 0, 1, 1},
                                                                          {u"pane"_s, QRectF(52, 0, 43, 26), 0, 2, 1},
                                                                          {u"."_s, QRectF(100, 0, 4, 26), 0, 3, 1},
                                                                          {u"Next"_s, QRectF(122, 0, 40, 26), 0, 4, 1}}
                                                       << QList<int>{0} << QStringList{u"kelo-pane. Next"_s};
        QTest::newRow("touching tokens") << QList<OcrToken>{{u"你"_s, QRectF(0, 0, 20, 20), 0, 0, 1},
                                                            {u"好"_s, QRectF(20, 0, 20, 20), 0, 1, 1},
                                                            {u"！"_s, QRectF(41, 0, 20, 20), 0, 2, 1}}
                                         << QList<int>{0} << QStringList{u"你好！"_s};
        QTest::newRow("lines by number") << QList<OcrToken>{{u"b"_s, QRectF(0, 30, 10, 20), 2, 0, 1},
                                                            {u"a"_s, QRectF(0, 0, 10, 20), 0, 0, 1},
                                                            {u"c"_s, QRectF(40, 30, 10, 20), 2, 1, 1}}
                                         << QList<int>{0, 2} << QStringList{u"a"_s, u"b c"_s};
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
            << QStringList{u"ocr"_s, u"a.png"_s, u"--json"_s, u"--translate"_s, u"de"_s, u"b.png"_s, u"--translate=fr"_s} << "ocr"
            << QStringList{u"a.png"_s, u"b.png"_s} << none << "json" << "" << "fr";
        QTest::newRow("- is an image") << QStringList{u"scan"_s, u"-"_s, u"--text"_s, u"--annotate=out.png"_s} << "scan"
                                       << QStringList{u"-"_s} << none << "text" << "out.png" << "";
        QTest::newRow("-- ends the options") << QStringList{u"scan"_s, u"--"_s, u"--json"_s, u"-h"_s} << "scan"
                                             << QStringList{u"--json"_s, u"-h"_s} << none << "" << "" << "";
        QTest::newRow("plugin folders in order") << QStringList{u"list"_s, u"--plugin-dir"_s, u"a"_s, u"--plugin-dir=b"_s}
                                                 << "list" << none << QStringList{u"a"_s, u"b"_s} << "" << "" << "";
        QTest::newRow("translate texts") << QStringList{u"translate"_s, u"one"_s, u"--to=German"_s, u"two"_s} << "translate"
                                         << QStringList{u"one"_s, u"two"_s} << none << "" << "" << "German";
        QTest::newRow("-h wins over a missing --to") << QStringList{u"translate"_s, u"-h"_s} << "help" << none << none << ""
                                                     << "" << "";
        QTest::newRow("--version after an image") << QStringList{u"ocr"_s, u"a.png"_s, u"--version"_s} << "version" << none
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
        QCOMPARE(options.json, flags.contains(u"json"_s));
        QCOMPARE(options.text, flags.contains(u"text"_s));
        QCOMPARE(options.annotatePath, annotate);
        QCOMPARE(options.translateTo, translateTo);
        QCOMPARE(options.helpText.isEmpty(), command != "help"_L1);
    }

    void forEachInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("workers");
        QTest::newRow("nothing") << 0 << 4;
        QTest::newRow("one item") << 1 << 4;
        QTest::newRow("no pool: the calling thread") << 7 << 1;
        QTest::newRow("more items than workers") << 12 << 3;
        QTest::newRow("a worker per hardware thread") << 40 << QThread::idealThreadCount();
    }

    // Later items finish first, and still come out in index order, each after its own work.
    void forEachInOrder()
    {
        QFETCH(int, count);
        QFETCH(int, workers);
        std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
        std::vector<std::atomic<bool>> finished(static_cast<size_t>(count));
        std::atomic<bool> secondStarted{false};
        std::atomic<bool> offCaller{false};
        QThread *const caller = QThread::currentThread();
        const bool parallel = workers > 1 && count > 1;
        QList<qsizetype> delivered;
        bool deliveredAfterWork = true;
        bool deliveredOnCaller = true;
        bool overlapped = true;
        const auto work = [&](qsizetype i) {
            ++calls[size_t(i)];
            offCaller = offCaller || QThread::currentThread() != caller;
            if (i == 1)
                secondStarted = true;
            // The first item waits for the second: only workers side by side get past this.
            if (i == 0 && parallel) {
                QElapsedTimer waited;
                waited.start();
                while (!secondStarted && waited.elapsed() < 10000)
                    QThread::msleep(1);
                overlapped = secondStarted;
            }
            QThread::usleep(unsigned(200 * (count - i)));
            finished[size_t(i)] = true;
        };
        const auto deliver = [&](qsizetype i) {
            delivered.append(i);
            deliveredAfterWork = deliveredAfterWork && finished[size_t(i)];
            deliveredOnCaller = deliveredOnCaller && QThread::currentThread() == caller;
        };
        QThreadPool pool;
        pool.setMaxThreadCount(workers);
        kelopane::host::forEachInOrder(count, workers > 1 ? &pool : nullptr, work, deliver);

        QList<qsizetype> expected;
        for (qsizetype i = 0; i < count; ++i)
            expected.append(i);
        QCOMPARE(delivered, expected);
        for (const std::atomic<int> &n : calls)
            QCOMPARE(n.load(), 1);
        QVERIFY(deliveredAfterWork);
        QVERIFY(deliveredOnCaller);
        QVERIFY(overlapped);
        QCOMPARE(offCaller.load(), parallel);
    }

    void singleLineEscapesControls()
    {
        QCOMPARE(kelopane::host::singleLine(u"a\nb\tc\r\x01"_s), u"a\\nb\\tc\\r\\x01"_s);
        QCOMPARE(kelopane::host::singleLine(u"  spaced  "_s), u"  spaced  "_s);
    }
};

QTEST_GUILESS_MAIN(HostUnitsTest)
#include "tst_host_units.moc"

/*
 * Checks the on-disk cache of optimised models at two levels: the functions that name, write and
 * read an entry, and the session that uses an entry while loading a model. An entry is a header
 * with a digest, followed by the model bytes, and a damaged one must be refused. The session test
 * spoils an entry between two loads and compares the results with those of a session that had no
 * cache folder. Each test row starts with a temporary folder of its own.
 */
#include "engine/model_cache.h"
#include "engine/onnx_session.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;

namespace {

const TensorShape kShape4x5{{1, 1, 4, 5}};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check returns from this helper only: the test is marked as failed, but the caller's
// next lines still run.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

// Runs the values 0 to 19 through the model. A failed run gives an empty list, so a caller that
// compares two results must first make sure that one of them has 20 values.
QList<float> runOnce(RapidOnnxSession *session)
{
    QList<float> output;
    TensorShape shape;
    QList<float> input(20);
    for (int i = 0; i < 20; ++i)
        input[i] = float(i);
    return session->run(input, kShape4x5, &output, &shape, nullptr) ? output : QList<float>();
}

// How the cache entry of a model is spoilt before the next load.
enum class Entry { Absent, Intact, FlippedByte, FlippedWeight, CutOff, NotAModel };

// The model's added constant 0.25, 0.5, 0.75 as stored: a byte flipped there
// leaves a well-formed model that computes another sum.
const QByteArray kStoredWeights("\x00\x00\x80\x3e\x00\x00\x00\x3f\x00\x00\x40\x3f", 12);

} // namespace

class TestRapidModelCache : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void damagedEntriesAreRejected_data();
    void damagedEntriesAreRejected();
    void entryIsTheSameInEveryProcess();
    void entryFollowsTheModelFile();
    void newEntryReplacesTheOldOne();
    void sessionUsesOrRebuildsTheEntry_data();
    void sessionUsesOrRebuildsTheEntry();
    void unwritableCacheStillLoads();

private:
    // Replaced in init, which also deletes the former folder and its contents.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestRapidModelCache::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestRapidModelCache::damagedEntriesAreRejected_data()
{
    // flipAt is an offset in the stored file, or -1 for no flip; cut is the number of bytes taken
    // off the end.
    QTest::addColumn<int>("flipAt");
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("intact") << -1 << 0 << true;
    // The stored entry is a 128-byte header and the 1000 bytes of the model.
    QTest::newRow("byte of the model flipped") << 328 << 0 << false;
    // The file has 128 + 1000 = 1128 bytes, so 1127 is its last offset.
    QTest::newRow("last byte flipped") << 1127 << 0 << false;
    QTest::newRow("header flipped") << 3 << 0 << false;
    QTest::newRow("cut off") << -1 << 1 << false;
    QTest::newRow("only the header") << -1 << 1000 << false;
}

void TestRapidModelCache::damagedEntriesAreRejected()
{
    QFETCH(int, flipAt);
    QFETCH(int, cut);
    QFETCH(bool, accepted);
    // Multiples of 7 taken as bytes repeat only after 256 steps, so the content is not uniform.
    QByteArray model(1000, '\0');
    for (int i = 0; i < model.size(); ++i)
        model[i] = char(i * 7);
    const QString path = dir->filePath(u"entry.ort"_s);
    QVERIFY(writeRapidModelCache(path, model));

    QByteArray stored = readAll(path);
    if (flipAt >= 0)
        stored[flipAt] ^= 0x10;
    stored.chop(cut);
    writeAll(path, stored);

    // A refused entry must leave the output argument as it was, which this marker shows.
    QByteArray read = "untouched";
    QCOMPARE(readRapidModelCache(path, &read), accepted);
    QCOMPARE(read, accepted ? model : QByteArray("untouched"));
    QVERIFY(!readRapidModelCache(dir->filePath(u"absent.ort"_s), &read));
}

// Another process must accept the entry: the digest may not depend on a
// per-process seed. The value is BLAKE2b-256 of the model bytes.
void TestRapidModelCache::entryIsTheSameInEveryProcess()
{
    const QString path = dir->filePath(u"entry.ort"_s);
    QVERIFY(writeRapidModelCache(path, "model bytes"));
    const QByteArray expected =
        "kelo-pane optimised model 1 11 be7ef3edd28323bfaff3cf0fcca4984c7727c52a7862a6cae9fca0eacf32723a"_ba;
    // The header is padded with spaces to 127 bytes and closed by a newline, so the model starts
    // at offset 128. Comparing the whole file makes any change of layout show up here.
    QCOMPARE(readAll(path), expected.leftJustified(127, ' ') + "\nmodel bytes");
}

// The path must be the same for an unchanged model file, and differ once the third argument, the
// contents or the modification time changes.
void TestRapidModelCache::entryFollowsTheModelFile()
{
    const QString model = dir->filePath(u"model.onnx"_s);
    writeAll(model, "first");
    const QString first = rapidModelCachePath(dir->path(), model, "v1");
    QCOMPARE(rapidModelCachePath(dir->path(), model, "v1"), first);
    QVERIFY(QFileInfo(first).fileName().startsWith(u"model-"_s));
    QCOMPARE(QFileInfo(first).absolutePath(), QDir(dir->path()).absolutePath());

    QVERIFY(rapidModelCachePath(dir->path(), model, "v2") != first);
    // The new text is also one byte longer, so the change can be seen even if both writes get the
    // same file time.
    writeAll(model, "second");
    QVERIFY(rapidModelCachePath(dir->path(), model, "v1") != first);

    // With the first contents back, only the modification time is left to tell the files apart. It
    // is moved by an hour so that coarse file times can't hide the change, and setFileTime needs
    // the file to be open.
    writeAll(model, "first");
    QFile file(model);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(rapidModelCachePath(dir->path(), model, "v1") != first);
}

void TestRapidModelCache::newEntryReplacesTheOldOne()
{
    const QString model = dir->filePath(u"model.onnx"_s);
    const QString cache = dir->filePath(u"cache"_s);
    writeAll(model, "first");
    const QString old = rapidModelCachePath(cache, model, "v");
    // other.onnx is never created; a path for its entry is still expected.
    const QString other = rapidModelCachePath(cache, dir->filePath(u"other.onnx"_s), "v");
    // Nothing here makes the cache folder, so writing the first entry has to create it.
    QVERIFY(writeRapidModelCache(old, "old"));
    QVERIFY(writeRapidModelCache(other, "other"));
    writeAll(model, "second");
    const QString fresh = rapidModelCachePath(cache, model, "v");
    QVERIFY(writeRapidModelCache(fresh, "new"));

    // The older entry of the same model is gone, while the entry of the other model stays.
    QStringList expected{QFileInfo(fresh).fileName(), QFileInfo(other).fileName()};
    expected.sort();
    QCOMPARE(QDir(cache).entryList(QDir::Files, QDir::Name), expected);
}

void TestRapidModelCache::sessionUsesOrRebuildsTheEntry_data()
{
    QTest::addColumn<int>("entry");
    QTest::newRow("absent") << int(Entry::Absent);
    QTest::newRow("intact") << int(Entry::Intact);
    QTest::newRow("flipped byte") << int(Entry::FlippedByte);
    QTest::newRow("flipped weight") << int(Entry::FlippedWeight);
    QTest::newRow("cut off") << int(Entry::CutOff);
    QTest::newRow("whole, but not a model") << int(Entry::NotAModel);
}

void TestRapidModelCache::sessionUsesOrRebuildsTheEntry()
{
    QFETCH(int, entry);
    const QString model = dir->filePath(u"add.onnx"_s);
    QVERIFY(QFile::copy(QFINDTESTDATA("../data/ocr_rapid/add_1x1x4x5.onnx"), model));
    const QString cache = dir->filePath(u"cache"_s);
    const RapidSessionSettings settings{1, cache};

    RapidOnnxSession plain;
    QVERIFY(plain.load(model, nullptr));
    const QList<float> expected = runOnce(&plain);
    // Without this check, a failing reference run and a failing later run would both be empty and
    // compare as equal.
    QCOMPARE(expected.size(), 20);

    if (Entry(entry) != Entry::Absent) {
        RapidOnnxSession writer;
        QVERIFY(writer.load(model, settings, nullptr));
    }
    // For Absent no session has used the folder yet, so the list is empty and so is the copy kept
    // in before.
    const QStringList entries = QDir(cache).entryList(QDir::Files);
    if (Entry(entry) != Entry::Absent) {
        QCOMPARE(entries.size(), 1);
        const QString path = QDir(cache).filePath(entries.first());
        QByteArray stored = readAll(path);
        if (Entry(entry) == Entry::FlippedByte)
            stored[stored.size() / 2] ^= 0x01;
        if (Entry(entry) == Entry::FlippedWeight) {
            // The flip hits the third byte of the second constant: 00 00 00 3f becomes 00 00 40
            // 3f, which turns 0.5 into 0.75. The model would still load, so only the digest can
            // tell that the entry is wrong.
            const qsizetype weights = stored.indexOf(kStoredWeights);
            QVERIFY(weights > 0);
            stored[weights + 6] ^= 0x40;
        }
        else if (Entry(entry) == Entry::CutOff)
            stored.chop(10);
        // Written through the cache function, this text gets a matching header and passes the
        // entry check. It fails only when loaded as a model, and the session must then go back to
        // the model file. An Intact entry is written back with the same bytes.
        if (Entry(entry) == Entry::NotAModel)
            QVERIFY(writeRapidModelCache(path, "this is not a model"));
        else
            writeAll(path, stored);
    }
    const QByteArray before = entries.isEmpty() ? QByteArray() : readAll(QDir(cache).filePath(entries.first()));

    RapidOnnxSession session;
    // The old text must be cleared by a load that succeeds, even when the entry had to be rebuilt.
    QString error = u"stale"_s;
    QVERIFY2(session.load(model, settings, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(runOnce(&session), expected);

    // Whatever was there, one whole entry is left, and an intact one is used as it is.
    const QStringList after = QDir(cache).entryList(QDir::Files);
    QCOMPARE(after.size(), 1);
    QByteArray cached;
    QVERIFY(readRapidModelCache(QDir(cache).filePath(after.first()), &cached));
    if (Entry(entry) == Entry::Intact)
        QCOMPARE(readAll(QDir(cache).filePath(after.first())), before);
    // Loads once more from the entry just left behind, to show that a rebuilt one computes the
    // same sums.
    RapidOnnxSession fromEntry;
    QVERIFY(fromEntry.load(model, settings, nullptr));
    QCOMPARE(runOnce(&fromEntry), expected);
}

void TestRapidModelCache::unwritableCacheStillLoads()
{
    // A regular file as the parent makes creating the folder fail even for root, whom permission
    // bits would not stop. The model must load without a cache.
    const QString blocker = dir->filePath(u"file"_s);
    writeAll(blocker, "a file where the cache folder would be");
    RapidOnnxSession session;
    QString error;
    const RapidSessionSettings settings{1, blocker + u"/cache"_s};
    QVERIFY2(session.load(QFINDTESTDATA("../data/ocr_rapid/add_1x1x4x5.onnx"), settings, &error), qPrintable(error));
    QCOMPARE(runOnce(&session).size(), 20);
}

QTEST_GUILESS_MAIN(TestRapidModelCache)
#include "tst_rapid_model_cache.moc"

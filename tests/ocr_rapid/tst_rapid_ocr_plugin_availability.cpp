/*
 * Checks the plugin's availability answer and the exact text of its messages against sets of
 * files, folders and environment variables. init() gives each data row new temporary folders, so a
 * row can add or delete files without affecting the next one. A test prepares the files and
 * variables first and only then creates its FreshPlugin, which has to find that state. The
 * messages are compared whole, so the wording and the order of the listed folders are part of what
 * is tested.
 */
#include "built_plugin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using kelopane::testing::FreshPlugin;
using kelopane::testing::isolateModelSearch;

namespace {

// Used by position in availability_data(): index 0 is the detection model, 1 the recognition
// model, 2 the dictionary. Reordering the list changes which file a row leaves out.
const QStringList kModelFiles = {u"ch_PP-OCRv4_det_infer.onnx"_s, u"ch_PP-OCRv4_rec_infer.onnx"_s, u"ppocr_keys_v1.txt"_s};
const QString kClsModel = u"ch_ppocr_mobile_v2.0_cls_infer.onnx"_s;

// Finding the models looks only at names and file types, never at what a file holds.
bool writeStandIn(const QString &path)
{
    // Opening does not create missing folders, so the result is false when the parent folder is
    // absent. The file is closed when it goes out of scope.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("stands in for a model\n") > 0;
}

// The word list is found by its file names alone, as the models are.
bool writeWordListStandIn(const QString &dir)
{
    return writeStandIn(QDir(dir).filePath(u"en_US.aff"_s)) && writeStandIn(QDir(dir).filePath(u"en_US.dic"_s));
}

} // namespace

// What the built plugin tells before it reads anything: its names, and
// whether the files it needs are there. Runs without the models.
class TestRapidOcrPluginAvailability : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each of its data rows.
    void init();

    void identity();
    void availability_data();
    void availability();
    void wordList_data();
    void wordList();

private:
    // Held by pointer so that init() can replace them; the old QTemporaryDir removes its folder
    // when it is destroyed.
    std::unique_ptr<QTemporaryDir> dataHome;
    std::unique_ptr<QTemporaryDir> modelDir;
    std::unique_ptr<QTemporaryDir> wordListDir;
};

void TestRapidOcrPluginAvailability::init()
{
    dataHome = std::make_unique<QTemporaryDir>();
    modelDir = std::make_unique<QTemporaryDir>();
    wordListDir = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome->isValid() && modelDir->isValid() && wordListDir->isValid());
    // availability() builds its expected folder names from this same path.
    isolateModelSearch(dataHome->path());
    // The word list is there by default, so the note about a missing one cannot mix with the
    // messages availability() compares. wordList() deletes it again for one row.
    QVERIFY(writeWordListStandIn(wordListDir->path()));
    qputenv("DICPATH", wordListDir->path().toLocal8Bit());
}

void TestRapidOcrPluginAvailability::identity()
{
    FreshPlugin plugin;
    QCOMPARE(plugin.ocr->providerId(), u"rapid-onnx"_s);
    QCOMPARE(plugin.ocr->displayName(), u"PP-OCR (ONNX Runtime)"_s);
}

void TestRapidOcrPluginAvailability::availability_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("dirExists");
    QTest::addColumn<bool>("dataHomeDirExists");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("expectedError");

    // "@" stands for the model directory; an empty error means available.
    const QString needs = u"; needs a detection model (*det*.onnx), a recognition model (*rec*.onnx) "
                          "and its dictionary (ppocr_keys_v1.txt, or ppocrv5_dict.txt for v5 "
                          "models); missing: "_s;
    QTest::newRow("complete") << kModelFiles << true << false << QStringList() << QString();
    QTest::newRow("complete with the direction classifier")
        << kModelFiles + QStringList{kClsModel} << true << false << QStringList() << QString();
    // mid(0, 2) keeps indexes 0 and 1, so just the dictionary is missing. The expected text ends
    // in a semicolon because availability() appends the closing hint after it.
    QTest::newRow("no dictionary") << kModelFiles.mid(0, 2) << true << false << QStringList()
                                   << needs + u"recognition dictionary;"_s;
    QTest::newRow("no recognition model") << QStringList{kModelFiles.at(0), kModelFiles.at(2)} << true << false
                                          << QStringList() << needs + u"recognition model;"_s;
    // The model directory still gets named/det.onnx here, yet the detection model is expected
    // among the missing ones.
    QTest::newRow("two directories searched") << QStringList() << true << true << QStringList()
                                              << needs + u"detection model, recognition model, recognition dictionary;"_s;
    QTest::newRow("no directory") << QStringList() << false << false << QStringList()
                                  << needs + u"detection model, recognition model, recognition dictionary;"_s;
    // The folder holds a full set, but a variable naming an absent file must fail rather than fall
    // back to the models found there.
    QTest::newRow("named detection model missing")
        << kModelFiles << true << false << QStringList{u"KELO_PANE_RAPID_DET_MODEL=/nope.onnx"_s}
        << "detection model named by KELO_PANE_RAPID_DET_MODEL does not exist: /nope.onnx";
    QTest::newRow("named dictionary missing")
        << kModelFiles << true << false << QStringList{u"KELO_PANE_RAPID_REC_DICT=@/gone.txt"_s}
        << "recognition dictionary named by KELO_PANE_RAPID_REC_DICT does not exist: @/gone.txt";
    // The folder lacks a detection model, and the one named by the variable completes the set.
    QTest::newRow("named model present") << QStringList{kModelFiles.at(1), kModelFiles.at(2)} << true << false
                                         << QStringList{u"KELO_PANE_RAPID_DET_MODEL=@/named/det.onnx"_s} << QString();
}

void TestRapidOcrPluginAvailability::availability()
{
    QFETCH(QStringList, present);
    QFETCH(bool, dirExists);
    QFETCH(bool, dataHomeDirExists);
    QFETCH(QStringList, env);
    QFETCH(QString, expectedError);

    const QString dir = dirExists ? QDir(modelDir->path()).canonicalPath() : modelDir->filePath(u"absent"_s);
    // Rows without the directory list no files, since writing into the absent folder would fail.
    for (const QString &name : present)
        QVERIFY(writeStandIn(QDir(dir).filePath(name)));
    // A model in a sub-folder is not searched for, so only a variable can name it.
    if (dirExists) {
        QVERIFY(QDir(dir).mkpath(u"named"_s));
        QVERIFY(writeStandIn(QDir(dir).filePath(u"named/det.onnx"_s)));
    }
    qputenv("KELO_PANE_OCR_MODEL_DIR", dir.toLocal8Bit());
    // Splits at the first equals sign: "KELO_PANE_RAPID_REC_DICT=@/gone.txt" gives the name and
    // "@/gone.txt", whose "@" then becomes the directory. section() returns a copy, so the fetched
    // entry stays as it was.
    for (const QString &entry : env)
        qputenv(qPrintable(entry.section(u'=', 0, 0)), entry.section(u'=', 1).replace(u'@', dir).toLocal8Bit());
    expectedError.replace(u'@', dir);
    const QString dataHomeDir = QDir(dataHome->path()).filePath(u"kelo-pane/models"_s);
    if (dataHomeDirExists)
        QVERIFY(QDir().mkpath(dataHomeDir));
    const QString missing = u" (does not exist)"_s;
    const QString venvModels =
        QDir(dataHome->path()).filePath(u"kelo-pane/ocr-venv/lib/python*/site-packages/rapidocr/models"_s);
    // Search order: the folder from the variable, the data home, the virtual environment. The last
    // is not created by any row, so it always carries the suffix; in "no directory" all three do.
    const QString searched = QStringList{dirExists ? dir : dir + missing,
                                         dataHomeDirExists ? dataHomeDir : dataHomeDir + missing,
                                         venvModels + missing}.join(u", "_s);

    FreshPlugin plugin;
    // A marker value, so that a message left alone can be told from one that was cleared.
    QString error = u"untouched"_s;
    QCOMPARE(plugin.ocr->isAvailable(&error), expectedError.isEmpty());
    // The message is optional, and leaving it out must not change the answer.
    QCOMPARE(plugin.ocr->isAvailable(nullptr), expectedError.isEmpty());
    // Without the direction classifier the plugin reads upright text only, and says so.
    if (expectedError.isEmpty() && present.contains(kClsModel))
        QCOMPARE(error, u"untouched"_s);
    else if (expectedError.isEmpty())
        QCOMPARE(error, u"no direction classifier (*cls*.onnx) found: text turned 90, 180 or 270 degrees "
                        "will not be read"_s);
    else if (expectedError.startsWith("; needs"_L1))
        QCOMPARE(error, u"PP-OCR models not found in: "_s + searched + expectedError
                            + u" KELO_PANE_OCR_MODEL_DIR names a folder to search first"_s);
    else
        QCOMPARE(error, expectedError);
}

void TestRapidOcrPluginAvailability::wordList_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("installed") << true;
    QTest::newRow("not installed") << false;
}

// Without the word list the plugin still reads, and says what it reads less well.
void TestRapidOcrPluginAvailability::wordList()
{
    QFETCH(bool, installed);
    // The classifier is written too, so the missing word list is the one thing left to report.
    const QString dir = QDir(modelDir->path()).canonicalPath();
    for (const QString &name : kModelFiles + QStringList{kClsModel})
        QVERIFY(writeStandIn(QDir(dir).filePath(name)));
    qputenv("KELO_PANE_OCR_MODEL_DIR", dir.toLocal8Bit());
    // The .aff file stays; removing the .dic file alone must be enough for the list to count as
    // missing.
    if (!installed)
        QVERIFY(QFile::remove(QDir(wordListDir->path()).filePath(u"en_US.dic"_s)));

    FreshPlugin plugin;
    QString note = u"untouched"_s;
    // True in both rows: the note arrives through the error parameter although the plugin is
    // available.
    QVERIFY(plugin.ocr->isAvailable(&note));
    if (installed)
        QCOMPARE(note, u"untouched"_s);
    else
        QCOMPARE(note, u"no English word list (hunspell en_US.dic in %1) found: letters and digits of one shape "
                       "(l and I, O and 0) are told apart by their neighbours only"_s.arg(wordListDir->path()));
}

QTEST_MAIN(TestRapidOcrPluginAvailability)
#include "tst_rapid_ocr_plugin_availability.moc"

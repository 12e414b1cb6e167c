/*
 * Checks where the OCR models are looked for and which files are picked, using empty files in a
 * temporary folder. Each data row names files, environment variables and expected results with "@"
 * standing for that folder. Before a row runs, init() clears the variables and the folder, then
 * prepare() creates the files and sets the variables, and only then is the search called. The
 * variables belong to the whole process, so a row depends on that clearing to be free of the one
 * before it.
 */
#include "rapid_model_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;

namespace {

// Every variable that a row or prepare() sets must be listed here, or its value would leak into
// the following rows and the user's own settings would reach the tests.
const char *const kVariables[] = {"HOME", "XDG_DATA_HOME", "KELO_PANE_OCR_MODEL_DIR",
                                  "KELO_PANE_RAPID_DET_MODEL", "KELO_PANE_RAPID_REC_MODEL",
                                  "KELO_PANE_RAPID_REC_DICT"};

// Data folder when a row sets XDG_DATA_HOME=@/data. The next constant is its counterpart under
// HOME, for rows where that variable is unset or blank.
const QString kModels = u"@/data/kelo-pane/models"_s;
const QString kHomeModels = u"@/home/.local/share/kelo-pane/models"_s;
const QString kVenv = u"@/data/kelo-pane/ocr-venv/lib"_s;

// Also called with "python*", which is the literal text the candidate list shows when no python
// folder exists.
QString venvModels(const QString &python)
{
    return kVenv + QLatin1Char('/') + python + u"/site-packages/rapidocr/models"_s;
}

} // namespace

// Each row lays out files under a fresh root ("@" in every string), sets the
// variables it names (HOME is @/home unless given) and leaves the others unset.
class TestRapidModelPaths : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void locate_data();
    void locate();
    void candidates_data();
    void candidates();

private:
    QTemporaryDir root;
    // Works on a copy, since replace() changes the string it is called on.
    QString expand(const QString &s) const { return QString(s).replace(QLatin1Char('@'), root.path()); }
    void layOut(const QStringList &entries) const;
    // Lays out the entries under a fresh HOME and sets the NAME=VALUE variables, '@' expanded.
    void prepare(const QStringList &entries, const QStringList &env) const;
    QStringList expandAll(const QStringList &paths) const;
};

void TestRapidModelPaths::init()
{
    // The test runner's own HOME and XDG_DATA_HOME go too, so the real models of the user cannot
    // be found.
    for (const char *name : kVariables)
        qunsetenv(name);
    // This deletes the root folder itself along with its contents, so it has to be made again
    // before files are laid out.
    QDir(root.path()).removeRecursively();
    QDir().mkpath(root.path());
}

// A trailing slash makes a directory, a trailing bar a FIFO, anything else an empty file.
void TestRapidModelPaths::layOut(const QStringList &entries) const
{
    // The QVERIFY and QCOMPARE checks in this loop leave only layOut() when they fail. The failure
    // is recorded, but the calling test goes on.
    for (const QString &entry : entries) {
        const QString path = expand(entry);
        if (path.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        if (path.endsWith(QLatin1Char('|'))) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // The bar is only a marker and is cut off, so "@/a/a_det.onnx|" becomes a FIFO named
            // a_det.onnx.
            QCOMPARE(mkfifo(QFile::encodeName(path.chopped(1)).constData(), 0600), 0);
            continue;
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        // Opening for writing is enough to create the file, and the destructor closes it. Files
        // stay empty because the search is tested on names and file kinds, not on contents.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestRapidModelPaths::prepare(const QStringList &entries, const QStringList &env) const
{
    layOut(entries);
    // Set before the row's own variables, so that a row can still give another HOME.
    qputenv("HOME", expand("@/home").toLocal8Bit());
    for (const QString &assignment : env) {
        // Only the first equals sign separates, and an empty value as in
        // "KELO_PANE_RAPID_REC_MODEL=" sets the variable to an empty string rather than leaving it
        // unset.
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        qputenv(assignment.left(eq).toLatin1().constData(), expand(assignment.mid(eq + 1)).toLocal8Bit());
    }
}

QStringList TestRapidModelPaths::expandAll(const QStringList &paths) const
{
    QStringList expanded;
    for (const QString &path : paths)
        expanded << expand(path);
    return expanded;
}

void TestRapidModelPaths::locate_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QString>("det");
    QTest::addColumn<QString>("rec");
    QTest::addColumn<QString>("dict");

    QTest::newRow("nothing present") << QStringList{} << QStringList{} << QStringList{}
                                     << QString() << QString() << QString();
    QTest::newRow("missing explicit dir left out")
        << QStringList{kHomeModels + "/"} << QStringList{"KELO_PANE_OCR_MODEL_DIR=@/nowhere"}
        << QStringList{kHomeModels} << QString() << QString() << QString();
    // Both sources name the same folder once the blanks are trimmed, so one entry is expected and
    // not two.
    QTest::newRow("explicit dir trimmed, listed once before the data dir")
        << QStringList{kModels + "/"}
        << QStringList{"XDG_DATA_HOME=@/data", "KELO_PANE_OCR_MODEL_DIR=  " + kModels + "  "}
        << QStringList{kModels} << QString() << QString() << QString();
    QTest::newRow("explicit dir first")
        << QStringList{kModels + "/", "@/mine/"}
        << QStringList{"XDG_DATA_HOME=@/data", "KELO_PANE_OCR_MODEL_DIR=@/mine"}
        << QStringList{"@/mine", kModels} << QString() << QString() << QString();
    // Name order is by character, so python3.11 comes before python3.9 because "1" sorts before
    // "9". The python3.10 folder lacks rapidocr/models, and "other" has it but is no python
    // folder, so neither is listed.
    QTest::newRow("python folders in name order, without models contribute nothing")
        << QStringList{venvModels("python3.9") + "/", venvModels("python3.11") + "/",
                       kVenv + "/python3.10/site-packages/", kVenv + "/other/site-packages/rapidocr/models/"}
        << QStringList{"XDG_DATA_HOME=@/data"}
        << QStringList{venvModels("python3.11"), venvModels("python3.9")} << QString() << QString()
        << QString();
    QTest::newRow("blank XDG_DATA_HOME falls back to home")
        << QStringList{kHomeModels + "/"} << QStringList{"XDG_DATA_HOME=   "}
        << QStringList{kHomeModels} << QString() << QString() << QString();
    QTest::newRow("XDG_DATA_HOME replaces the home data dir")
        << QStringList{kHomeModels + "/", kModels + "/"} << QStringList{"XDG_DATA_HOME=@/data"}
        << QStringList{kModels} << QString() << QString() << QString();

    // The choice is made for each model on its own: detection comes from the last folder for its
    // v5 name, while recognition stays with the only file there is, in the first.
    QTest::newRow("v5 in the last dir beats the first dir")
        << QStringList{"@/a/det.onnx", "@/a/rec.onnx", kModels + "/ch_PP-OCRv5_det.onnx"}
        << QStringList{"XDG_DATA_HOME=@/data", "KELO_PANE_OCR_MODEL_DIR=@/a"}
        << QStringList{"@/a", kModels} << kModels + "/ch_PP-OCRv5_det.onnx" << "@/a/rec.onnx"
        << QString();
    // For detection z_det_v5 wins although a_det sorts first. No recognition file has v5 in its
    // name, so there a_rec wins over b_rec.
    QTest::newRow("v5 beats an earlier name in one dir, else first name wins")
        << QStringList{"@/a/a_det.onnx", "@/a/z_det_v5.onnx", "@/a/b_rec.onnx", "@/a/a_rec.onnx"}
        << QStringList{"KELO_PANE_OCR_MODEL_DIR=@/a"} << QStringList{"@/a"} << "@/a/z_det_v5.onnx"
        << "@/a/a_rec.onnx" << QString();
    QTest::newRow("capital letters match")
        << QStringList{"@/a/CH_DET_MODEL.ONNX", "@/a/Rec_V5.Onnx"}
        << QStringList{"KELO_PANE_OCR_MODEL_DIR=@/a"} << QStringList{"@/a"}
        << "@/a/CH_DET_MODEL.ONNX" << "@/a/Rec_V5.Onnx" << QString();
    // Each entry fails in its own way: an extra suffix, another suffix, a directory with a fitting
    // name, and an underscore in place of the dot.
    QTest::newRow("only .onnx files are chosen")
        << QStringList{"@/a/det.onnx.bak", "@/a/det.txt", "@/a/det.onnx/", "@/a/rec_onnx"}
        << QStringList{"KELO_PANE_OCR_MODEL_DIR=@/a"} << QStringList{"@/a"} << QString() << QString()
        << QString();

    // Opening either would block on a FIFO or fail on a directory.
    QTest::newRow("fifo models skipped")
        << QStringList{"@/a/a_det.onnx|", "@/a/b_det.onnx", "@/a/rec_v5.onnx|", "@/a/rec.onnx"}
        << QStringList{"KELO_PANE_OCR_MODEL_DIR=@/a"} << QStringList{"@/a"} << "@/a/b_det.onnx"
        << "@/a/rec.onnx" << QString();
    // Both fitting names in the first folder are not regular files, so the search has to go on to
    // the next folder instead of giving up or returning one of them.
    QTest::newRow("fifo or directory dictionary skipped")
        << QStringList{"@/a/ppocr_keys_v1.txt|", "@/a/ppocrv5_dict.txt/", kModels + "/ppocr_keys_v1.txt"}
        << QStringList{"XDG_DATA_HOME=@/data", "KELO_PANE_OCR_MODEL_DIR=@/a"}
        << QStringList{"@/a", kModels} << QString() << QString() << kModels + "/ppocr_keys_v1.txt";

    // The v5 dictionary wins over the v1 one lying right beside the model, so matching the version
    // counts for more than the order of folders.
    QTest::newRow("v5 dictionary follows a v5 model into another dir")
        << QStringList{"@/a/rec_v5.onnx", "@/a/ppocr_keys_v1.txt", kModels + "/ppocrv5_dict.txt"}
        << QStringList{"XDG_DATA_HOME=@/data", "KELO_PANE_OCR_MODEL_DIR=@/a"}
        << QStringList{"@/a", kModels} << QString() << "@/a/rec_v5.onnx" << kModels + "/ppocrv5_dict.txt";
    QTest::newRow("v5 model takes the v1 dictionary when alone")
        << QStringList{"@/a/rec_v5.onnx", "@/a/ppocr_keys_v1.txt"}
        << QStringList{"KELO_PANE_OCR_MODEL_DIR=@/a"} << QStringList{"@/a"} << QString()
        << "@/a/rec_v5.onnx" << "@/a/ppocr_keys_v1.txt";
    QTest::newRow("v4 model takes the v5 dictionary when alone")
        << QStringList{"@/a/rec.onnx", "@/a/ppocrv5_dict.txt"}
        << QStringList{"KELO_PANE_OCR_MODEL_DIR=@/a"} << QStringList{"@/a"} << QString()
        << "@/a/rec.onnx" << "@/a/ppocrv5_dict.txt";
    QTest::newRow("no model prefers the v1 dictionary over an earlier v5 one")
        << QStringList{"@/a/ppocrv5_dict.txt", kModels + "/ppocr_keys_v1.txt"}
        << QStringList{"XDG_DATA_HOME=@/data", "KELO_PANE_OCR_MODEL_DIR=@/a"}
        << QStringList{"@/a", kModels} << QString() << QString() << kModels + "/ppocr_keys_v1.txt";

    // None of the three named files exists, yet the paths are returned as given, and the relative
    // ones stay relative. The usable files in @/a are passed over.
    QTest::newRow("variables replace the search, trimmed but unchanged")
        << QStringList{"@/a/det.onnx", "@/a/rec.onnx", "@/a/ppocr_keys_v1.txt"}
        << QStringList{"KELO_PANE_OCR_MODEL_DIR=@/a", "KELO_PANE_RAPID_DET_MODEL= missing/det.onnx ",
                       "KELO_PANE_RAPID_REC_MODEL=@/x/rec_v5.onnx", "KELO_PANE_RAPID_REC_DICT=dict.txt"}
        << QStringList{"@/a"} << "missing/det.onnx" << "@/x/rec_v5.onnx" << "dict.txt";
    QTest::newRow("blank variables count as unset")
        << QStringList{"@/a/det.onnx", "@/a/rec.onnx", "@/a/ppocr_keys_v1.txt"}
        << QStringList{"KELO_PANE_OCR_MODEL_DIR=@/a", "KELO_PANE_RAPID_DET_MODEL=  ",
                       "KELO_PANE_RAPID_REC_MODEL=", "KELO_PANE_RAPID_REC_DICT=\t"}
        << QStringList{"@/a"} << "@/a/det.onnx" << "@/a/rec.onnx" << "@/a/ppocr_keys_v1.txt";
}

void TestRapidModelPaths::locate()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, env);
    QFETCH(QStringList, dirs);
    QFETCH(QString, det);
    QFETCH(QString, rec);
    QFETCH(QString, dict);
    QVERIFY(root.isValid());

    // Must come before the calls below, as they search the disk and the environment as they stand
    // at that moment.
    prepare(entries, env);
    QCOMPARE(rapidModelSearchDirs(), expandAll(dirs));

    const RapidModelPaths paths = locateRapidModels();
    QCOMPARE(paths.detModel, expand(det));
    QCOMPARE(paths.recModel, expand(rec));
    QCOMPARE(paths.recDict, expand(dict));
    // One missing path of the three is enough to make the set incomplete, so a row with both
    // models but no dictionary expects false.
    QCOMPARE(paths.isComplete(), !det.isEmpty() && !rec.isEmpty() && !dict.isEmpty());
}

void TestRapidModelPaths::candidates_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("dirs");

    // Unlike the search folders, candidates include places that do not exist. Here @/nowhere is
    // listed, while the matching row of locate_data() leaves it out.
    QTest::newRow("nothing present: every place, the environment as a pattern")
        << QStringList{} << QStringList{"XDG_DATA_HOME=@/data", "KELO_PANE_OCR_MODEL_DIR=@/nowhere"}
        << QStringList{"@/nowhere", kModels, venvModels("python*")};
    // python3.9 has no models folder, but its path is still listed as a place where models could
    // be.
    QTest::newRow("python folders replace the pattern, with or without models")
        << QStringList{venvModels("python3.11") + "/", kVenv + "/python3.9/"} << QStringList{"XDG_DATA_HOME=@/data"}
        << QStringList{kModels, venvModels("python3.11"), venvModels("python3.9")};
    // The variable's value ends in a slash and the data folder's path does not. They must still
    // count as one folder, listed without the slash.
    QTest::newRow("explicit dir equal to the data dir listed once")
        << QStringList{} << QStringList{"XDG_DATA_HOME=@/data", "KELO_PANE_OCR_MODEL_DIR=" + kModels + "/"}
        << QStringList{kModels, venvModels("python*")};
}

void TestRapidModelPaths::candidates()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, env);
    QFETCH(QStringList, dirs);
    QVERIFY(root.isValid());

    prepare(entries, env);
    QCOMPARE(rapidModelCandidateDirs(), expandAll(dirs));
}

QTEST_GUILESS_MAIN(TestRapidModelPaths)
#include "tst_rapid_model_paths.moc"

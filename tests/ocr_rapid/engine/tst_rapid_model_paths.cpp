/*
 * Checks where the detection model, the recognition model and the dictionary are looked for, and
 * which files are chosen. Each data row names files to create and variables to set; prepare puts
 * them in place under a temporary root, and the test compares the paths returned with the row's
 * expected ones, expanded in the same way. Files and environment outlast a row, so init clears
 * both before the next. One test covers folders that exist and the files picked from them, the
 * other the list of candidate folders, whether they exist or not.
 */
#include "engine/model_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;

namespace {

// Lists the variables that the rows and prepare set, because init unsets just these. A new
// variable used in a row has to be added here, or its value would leak into later rows.
const char *const kVariables[] = {"HOME", "XDG_DATA_HOME", "KELO_PANE_OCR_MODEL_DIR",
                                  "KELO_PANE_RAPID_DET_MODEL", "KELO_PANE_RAPID_REC_MODEL",
                                  "KELO_PANE_RAPID_REC_DICT"};

// kModels and kVenv apply when a row sets XDG_DATA_HOME to @/data; kHomeModels is the place under
// HOME used without it.
const QString kModels = u"@/data/kelo-pane/models"_s;
const QString kHomeModels = u"@/home/.local/share/kelo-pane/models"_s;
const QString kVenv = u"@/data/kelo-pane/ocr-venv/lib"_s;

// The folder name is inserted as it is, so "python*" gives the pattern form that the candidates
// test expects.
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
    // Works on a copy, as replace changes the string in place. All "@" signs are replaced, so a
    // row can't use the character for anything else.
    QString expand(const QString &s) const { return QString(s).replace(QLatin1Char('@'), root.path()); }
    void layOut(const QStringList &entries) const;
    // Lays out the entries under a fresh HOME and sets the NAME=VALUE variables, '@' expanded.
    void prepare(const QStringList &entries, const QStringList &env) const;
    QStringList expandAll(const QStringList &paths) const;
};

void TestRapidModelPaths::init()
{
    for (const char *name : kVariables)
        qunsetenv(name);
    // The root is emptied and made again under the same path, so files laid out for one row can't
    // be found in the next.
    QDir(root.path()).removeRecursively();
    QDir().mkpath(root.path());
}

// A trailing slash makes a directory, a trailing bar a FIFO, anything else an empty file.
void TestRapidModelPaths::layOut(const QStringList &entries) const
{
    for (const QString &entry : entries) {
        const QString path = expand(entry);
        if (path.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        if (path.endsWith(QLatin1Char('|'))) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // The bar is dropped from the name. mkfifo creates the FIFO without opening it, which
            // could block until another process opened the other end.
            QCOMPARE(mkfifo(QFile::encodeName(path.chopped(1)).constData(), 0600), 0);
            continue;
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        // Opening for writing is enough to create the empty file; it is closed when the QFile goes
        // out of scope.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestRapidModelPaths::prepare(const QStringList &entries, const QStringList &env) const
{
    layOut(entries);
    // Set before the row's own variables, so that a row can override it.
    qputenv("HOME", expand(u"@/home"_s).toLocal8Bit());
    for (const QString &assignment : env) {
        // Splits at the first equals sign, so a value may contain more of them. The value is not
        // trimmed, because some rows test how blanks around it are handled.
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
        << QStringList{kHomeModels + u"/"_s} << QStringList{u"KELO_PANE_OCR_MODEL_DIR=@/nowhere"_s}
        << QStringList{kHomeModels} << QString() << QString() << QString();
    QTest::newRow("explicit dir trimmed, listed once before the data dir")
        << QStringList{kModels + u"/"_s}
        << QStringList{u"XDG_DATA_HOME=@/data"_s, u"KELO_PANE_OCR_MODEL_DIR=  "_s + kModels + u"  "_s}
        << QStringList{kModels} << QString() << QString() << QString();
    QTest::newRow("explicit dir first")
        << QStringList{kModels + u"/"_s, u"@/mine/"_s}
        << QStringList{u"XDG_DATA_HOME=@/data"_s, u"KELO_PANE_OCR_MODEL_DIR=@/mine"_s}
        << QStringList{u"@/mine"_s, kModels} << QString() << QString() << QString();
    // Name order is plain text order: "python3.11" comes before "python3.9", since 1 sorts before
    // 9. The python3.10 folder has no models folder in it, and "other" has one but lacks the
    // python prefix.
    QTest::newRow("python folders in name order, without models contribute nothing")
        << QStringList{venvModels(u"python3.9"_s) + u"/"_s, venvModels(u"python3.11"_s) + u"/"_s,
                       kVenv + u"/python3.10/site-packages/"_s, kVenv + u"/other/site-packages/rapidocr/models/"_s}
        << QStringList{u"XDG_DATA_HOME=@/data"_s}
        << QStringList{venvModels(u"python3.11"_s), venvModels(u"python3.9"_s)} << QString() << QString()
        << QString();
    QTest::newRow("blank XDG_DATA_HOME falls back to home")
        << QStringList{kHomeModels + u"/"_s} << QStringList{u"XDG_DATA_HOME=   "_s}
        << QStringList{kHomeModels} << QString() << QString() << QString();
    QTest::newRow("XDG_DATA_HOME replaces the home data dir")
        << QStringList{kHomeModels + u"/"_s, kModels + u"/"_s} << QStringList{u"XDG_DATA_HOME=@/data"_s}
        << QStringList{kModels} << QString() << QString() << QString();

    // The search for v5 goes through all the folders before settling for another model. No v5
    // recognition model exists here, so that one still comes from the first folder.
    QTest::newRow("v5 in the last dir beats the first dir")
        << QStringList{u"@/a/det.onnx"_s, u"@/a/rec.onnx"_s, kModels + u"/ch_PP-OCRv5_det.onnx"_s}
        << QStringList{u"XDG_DATA_HOME=@/data"_s, u"KELO_PANE_OCR_MODEL_DIR=@/a"_s}
        << QStringList{u"@/a"_s, kModels} << kModels + u"/ch_PP-OCRv5_det.onnx"_s << "@/a/rec.onnx"
        << QString();
    // z_det_v5 wins although a_det sorts first. Neither recognition model is v5, so a_rec wins by
    // name, even though b_rec was created before it.
    QTest::newRow("v5 beats an earlier name in one dir, else first name wins")
        << QStringList{u"@/a/a_det.onnx"_s, u"@/a/z_det_v5.onnx"_s, u"@/a/b_rec.onnx"_s, u"@/a/a_rec.onnx"_s}
        << QStringList{u"KELO_PANE_OCR_MODEL_DIR=@/a"_s} << QStringList{u"@/a"_s} << "@/a/z_det_v5.onnx"
        << "@/a/a_rec.onnx" << QString();
    QTest::newRow("capital letters match")
        << QStringList{u"@/a/CH_DET_MODEL.ONNX"_s, u"@/a/Rec_V5.Onnx"_s}
        << QStringList{u"KELO_PANE_OCR_MODEL_DIR=@/a"_s} << QStringList{u"@/a"_s}
        << "@/a/CH_DET_MODEL.ONNX" << "@/a/Rec_V5.Onnx" << QString();
    // Besides the wrong endings, det.onnx is a directory here, and rec_onnx has no dot.
    QTest::newRow("only .onnx files are chosen")
        << QStringList{u"@/a/det.onnx.bak"_s, u"@/a/det.txt"_s, u"@/a/det.onnx/"_s, u"@/a/rec_onnx"_s}
        << QStringList{u"KELO_PANE_OCR_MODEL_DIR=@/a"_s} << QStringList{u"@/a"_s} << QString() << QString()
        << QString();

    // Opening either would block on a FIFO or fail on a directory.
    QTest::newRow("fifo models skipped")
        << QStringList{u"@/a/a_det.onnx|"_s, u"@/a/b_det.onnx"_s, u"@/a/rec_v5.onnx|"_s, u"@/a/rec.onnx"_s}
        << QStringList{u"KELO_PANE_OCR_MODEL_DIR=@/a"_s} << QStringList{u"@/a"_s} << "@/a/b_det.onnx"
        << "@/a/rec.onnx" << QString();
    // Both dictionaries in the first folder are unusable, so the search must go on to the second.
    QTest::newRow("fifo or directory dictionary skipped")
        << QStringList{u"@/a/ppocr_keys_v1.txt|"_s, u"@/a/ppocrv5_dict.txt/"_s, kModels + u"/ppocr_keys_v1.txt"_s}
        << QStringList{u"XDG_DATA_HOME=@/data"_s, u"KELO_PANE_OCR_MODEL_DIR=@/a"_s}
        << QStringList{u"@/a"_s, kModels} << QString() << QString() << kModels + u"/ppocr_keys_v1.txt"_s;

    // A dictionary of the model's version counts for more than one in the model's own folder.
    QTest::newRow("v5 dictionary follows a v5 model into another dir")
        << QStringList{u"@/a/rec_v5.onnx"_s, u"@/a/ppocr_keys_v1.txt"_s, kModels + u"/ppocrv5_dict.txt"_s}
        << QStringList{u"XDG_DATA_HOME=@/data"_s, u"KELO_PANE_OCR_MODEL_DIR=@/a"_s}
        << QStringList{u"@/a"_s, kModels} << QString() << "@/a/rec_v5.onnx" << kModels + u"/ppocrv5_dict.txt"_s;
    // A dictionary of the other version is better than none, here and in the next row.
    QTest::newRow("v5 model takes the v1 dictionary when alone")
        << QStringList{u"@/a/rec_v5.onnx"_s, u"@/a/ppocr_keys_v1.txt"_s}
        << QStringList{u"KELO_PANE_OCR_MODEL_DIR=@/a"_s} << QStringList{u"@/a"_s} << QString()
        << "@/a/rec_v5.onnx" << "@/a/ppocr_keys_v1.txt";
    QTest::newRow("v4 model takes the v5 dictionary when alone")
        << QStringList{u"@/a/rec.onnx"_s, u"@/a/ppocrv5_dict.txt"_s}
        << QStringList{u"KELO_PANE_OCR_MODEL_DIR=@/a"_s} << QStringList{u"@/a"_s} << QString()
        << "@/a/rec.onnx" << "@/a/ppocrv5_dict.txt";
    // Here the version decides before the folder order does: the v1 file is taken from the second
    // folder.
    QTest::newRow("no model prefers the v1 dictionary over an earlier v5 one")
        << QStringList{u"@/a/ppocrv5_dict.txt"_s, kModels + u"/ppocr_keys_v1.txt"_s}
        << QStringList{u"XDG_DATA_HOME=@/data"_s, u"KELO_PANE_OCR_MODEL_DIR=@/a"_s}
        << QStringList{u"@/a"_s, kModels} << QString() << QString() << kModels + u"/ppocr_keys_v1.txt"_s;

    // Usable files lie in @/a, yet the variables win. The paths they name don't exist and are
    // returned all the same, and the relative ones are not made absolute.
    QTest::newRow("variables replace the search, trimmed but unchanged")
        << QStringList{u"@/a/det.onnx"_s, u"@/a/rec.onnx"_s, u"@/a/ppocr_keys_v1.txt"_s}
        << QStringList{u"KELO_PANE_OCR_MODEL_DIR=@/a"_s, u"KELO_PANE_RAPID_DET_MODEL= missing/det.onnx "_s,
                       u"KELO_PANE_RAPID_REC_MODEL=@/x/rec_v5.onnx"_s, u"KELO_PANE_RAPID_REC_DICT=dict.txt"_s}
        << QStringList{u"@/a"_s} << "missing/det.onnx" << "@/x/rec_v5.onnx" << "dict.txt";
    // Covers spaces, an empty value and a tab; all three fall back to the files found in @/a.
    QTest::newRow("blank variables count as unset")
        << QStringList{u"@/a/det.onnx"_s, u"@/a/rec.onnx"_s, u"@/a/ppocr_keys_v1.txt"_s}
        << QStringList{u"KELO_PANE_OCR_MODEL_DIR=@/a"_s, u"KELO_PANE_RAPID_DET_MODEL=  "_s,
                       u"KELO_PANE_RAPID_REC_MODEL="_s, u"KELO_PANE_RAPID_REC_DICT=\t"_s}
        << QStringList{u"@/a"_s} << "@/a/det.onnx" << "@/a/rec.onnx" << "@/a/ppocr_keys_v1.txt";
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

    prepare(entries, env);
    // Compares the order as well, since it decides between files that are otherwise equal.
    QCOMPARE(rapidModelSearchDirs(), expandAll(dirs));

    const RapidModelPaths paths = locateRapidModels();
    QCOMPARE(paths.detModel, expand(det));
    QCOMPARE(paths.recModel, expand(rec));
    QCOMPARE(paths.recDict, expand(dict));
    // One missing path of the three is enough to make the result incomplete.
    QCOMPARE(paths.isComplete(), !det.isEmpty() && !rec.isEmpty() && !dict.isEmpty());
}

void TestRapidModelPaths::candidates_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QStringList>("dirs");

    // Unlike in the search list, the missing @/nowhere is kept. With no python folder to name, the
    // environment appears once with a wildcard.
    QTest::newRow("nothing present: every place, the environment as a pattern")
        << QStringList{} << QStringList{u"XDG_DATA_HOME=@/data"_s, u"KELO_PANE_OCR_MODEL_DIR=@/nowhere"_s}
        << QStringList{u"@/nowhere"_s, kModels, venvModels(u"python*"_s)};
    // python3.9 has no site-packages folder, but its full models path is listed all the same. Once
    // a python folder exists, the wildcard entry goes away.
    QTest::newRow("python folders replace the pattern, with or without models")
        << QStringList{venvModels(u"python3.11"_s) + u"/"_s, kVenv + u"/python3.9/"_s} << QStringList{u"XDG_DATA_HOME=@/data"_s}
        << QStringList{kModels, venvModels(u"python3.11"_s), venvModels(u"python3.9"_s)};
    // The explicit value differs only by its trailing slash, which must not make it a second
    // entry.
    QTest::newRow("explicit dir equal to the data dir listed once")
        << QStringList{} << QStringList{u"XDG_DATA_HOME=@/data"_s, u"KELO_PANE_OCR_MODEL_DIR="_s + kModels + u"/"_s}
        << QStringList{kModels, venvModels(u"python*"_s)};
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

/*
 * Finds the model files on disk and, when they cannot be used, tells the user why. An environment
 * variable that names a file decides that file; what the variables leave empty is searched for in
 * the candidate directories that exist, in their order. The check then reads the same variables
 * again to tell a file named by the user from one that was found. No result is kept between calls,
 * so each call sees the environment and the file system as they are then.
 */
#include "rapid_model_paths.h"

#include "error_message.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kelopane::ocr_rapid {

namespace {

// An unset variable and one that holds only blanks both come back empty, so callers treat them
// alike.
QString trimmedEnv(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

QString rapidDataHome()
{
    const QString xdg = trimmedEnv("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir(QDir::homePath()).filePath(QStringLiteral(".local/share"));
}

// Duplicates are found by comparing absolute path text, so a symbolic link to a listed directory
// still counts as another one.
void appendExistingDir(QStringList *list, const QString &path)
{
    const QString absolute = QDir(path).absolutePath();
    if (absolute.isEmpty() || !QDir(absolute).exists() || list->contains(absolute))
        return;
    list->append(absolute);
}

// The first *.onnx file, directory by directory and by name, whose lower-cased
// name holds every keyword.
QString findRapidModelFile(const QStringList &dirs, const QStringList &keywords)
{
    for (const QString &dir : dirs) {
        const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.onnx")},
                                                            QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            const QString name = file.fileName().toLower();
            // A keyword may stand anywhere in the name, and an empty keyword list would match the
            // first file.
            const bool matches = std::all_of(keywords.begin(), keywords.end(),
                                             [&name](const QString &k) { return name.contains(k); });
            if (matches)
                return file.absoluteFilePath();
        }
    }
    return {};
}

QString findFileInDirs(const QStringList &dirs, const QString &fileName)
{
    for (const QString &dir : dirs) {
        const QString path = QDir(dir).filePath(fileName);
        if (isRapidRegularFile(path))
            return path;
    }
    return {};
}

QString findModel(const QStringList &dirs, const QString &kind)
{
    // The v5 pass goes through all directories before the general one starts: with a_det_v4.onnx
    // in the first directory and b_det_v5.onnx in the second, the second is returned.
    const QString v5 = findRapidModelFile(dirs, {kind, QStringLiteral("v5")});
    return v5.isEmpty() ? findRapidModelFile(dirs, {kind}) : v5;
}

QString findDictionary(const QStringList &dirs, const QString &recModel)
{
    const QString v5Dict = QStringLiteral("ppocrv5_dict.txt");
    const QString v4Dict = QStringLiteral("ppocr_keys_v1.txt");
    // The model's file name alone decides which dictionary is tried first; an empty recModel
    // counts as not v5.
    const bool v5Model = QFileInfo(recModel).fileName().toLower().contains(QLatin1String("v5"));
    QString dict = findFileInDirs(dirs, v5Model ? v5Dict : v4Dict);
    // One of these two fallbacks repeats the first lookup, so a v5 model tries v5 then v4, and any
    // other model v4 then v5.
    if (dict.isEmpty())
        dict = findFileInDirs(dirs, v5Dict);
    if (dict.isEmpty())
        dict = findFileInDirs(dirs, v4Dict);
    return dict;
}

} // namespace

bool isRapidRegularFile(const QString &path)
{
    // isFile() is false for directories, FIFOs, sockets and devices.
    return QFileInfo(path).isFile();
}

// Tells only that the three paths are set, not that the files exist.
bool RapidModelPaths::isComplete() const
{
    return !detModel.isEmpty() && !recModel.isEmpty() && !recDict.isEmpty();
}

QStringList rapidModelCandidateDirs()
{
    QStringList dirs;
    // Directories that do not exist are kept here, so that the error message can list them;
    // rapidModelSearchDirs drops them.
    const auto append = [&dirs](const QString &path) {
        const QString absolute = QDir(path).absolutePath();
        if (!dirs.contains(absolute))
            dirs.append(absolute);
    };
    const QString explicitDir = trimmedEnv("KELO_PANE_OCR_MODEL_DIR");
    if (!explicitDir.isEmpty())
        append(explicitDir);

    const QDir dataHome(rapidDataHome());
    append(dataHome.filePath(QStringLiteral("kelo-pane/models")));

    const QDir lib(dataHome.filePath(QStringLiteral("kelo-pane/ocr-venv/lib")));
    // Names sort as text, so python3.10 comes before python3.9 and its models are found first.
    QStringList pythons = lib.entryList({QStringLiteral("python*")}, QDir::Dirs, QDir::Name);
    // Without an environment the pattern itself tells the user where one would go.
    if (pythons.isEmpty())
        pythons.append(QStringLiteral("python*"));
    for (const QString &python : pythons)
        append(lib.filePath(python + QStringLiteral("/site-packages/rapidocr/models")));
    return dirs;
}

QStringList rapidModelSearchDirs()
{
    QStringList dirs;
    for (const QString &dir : rapidModelCandidateDirs())
        appendExistingDir(&dirs, dir);
    return dirs;
}

RapidModelPaths locateRapidModels()
{
    const QStringList dirs = rapidModelSearchDirs();
    RapidModelPaths paths;
    // Values from the environment are taken unchecked; checkRapidModelPaths reports those that do
    // not exist.
    paths.detModel = trimmedEnv("KELO_PANE_RAPID_DET_MODEL");
    paths.recModel = trimmedEnv("KELO_PANE_RAPID_REC_MODEL");
    paths.recDict = trimmedEnv("KELO_PANE_RAPID_REC_DICT");
    if (paths.detModel.isEmpty())
        paths.detModel = findModel(dirs, QStringLiteral("det"));
    if (paths.recModel.isEmpty())
        paths.recModel = findModel(dirs, QStringLiteral("rec"));
    // This has to come after recModel is settled, whether named or found, because its file name
    // picks the dictionary.
    if (paths.recDict.isEmpty())
        paths.recDict = findDictionary(dirs, paths.recModel);
    return paths;
}

bool checkRapidModelPaths(const RapidModelPaths &paths, QString *error)
{
    const struct
    {
        const char *variable;
        QString path;
        const char *what;
    } named[] = {
        {"KELO_PANE_RAPID_DET_MODEL", paths.detModel, "detection model"},
        {"KELO_PANE_RAPID_REC_MODEL", paths.recModel, "recognition model"},
        {"KELO_PANE_RAPID_REC_DICT", paths.recDict, "recognition dictionary"},
    };
    // A named file replaces the search, so a wrong name would only show at the first recognition.
    for (const auto &file : named) {
        if (!trimmedEnv(file.variable).isEmpty() && !QFileInfo::exists(file.path)) {
            return fail(error, QStringLiteral("%1 named by %2 does not exist: %3")
                                   .arg(QLatin1String(file.what), QLatin1String(file.variable), file.path));
        }
    }
    // A named file that does not exist still gives a path that is not empty, so completeness
    // proves nothing until the loop above has passed.
    if (paths.isComplete())
        return true;

    QStringList searched;
    for (const QString &dir : rapidModelCandidateDirs())
        searched.append(QDir(dir).exists() ? dir : dir + QStringLiteral(" (does not exist)"));
    QStringList missing;
    for (const auto &file : named)
        if (file.path.isEmpty())
            missing.append(QLatin1String(file.what));
    return fail(error, QStringLiteral("PP-OCR models not found in: %1; needs a detection model (*det*.onnx), "
                                      "a recognition model (*rec*.onnx) and its dictionary (ppocr_keys_v1.txt, "
                                      "or ppocrv5_dict.txt for v5 models); missing: %2; "
                                      "KELO_PANE_OCR_MODEL_DIR names a folder to search first")
                           .arg(searched.join(QStringLiteral(", ")), missing.join(QStringLiteral(", "))));
}

} // namespace kelopane::ocr_rapid

#include "engine/model_paths.h"

#include "error_message.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

QString trimmedEnv(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

QString rapidDataHome()
{
    const QString xdg = trimmedEnv("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir(QDir::homePath()).filePath(u".local/share"_s);
}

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
        const QFileInfoList files = QDir(dir).entryInfoList({u"*.onnx"_s},
                                                            QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            const QString name = file.fileName().toLower();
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
    const QString v5 = findRapidModelFile(dirs, {kind, u"v5"_s});
    return v5.isEmpty() ? findRapidModelFile(dirs, {kind}) : v5;
}

QString findDictionary(const QStringList &dirs, const QString &recModel)
{
    const QString v5Dict = u"ppocrv5_dict.txt"_s;
    const QString v4Dict = u"ppocr_keys_v1.txt"_s;
    const bool v5Model = QFileInfo(recModel).fileName().toLower().contains("v5"_L1);
    QString dict = findFileInDirs(dirs, v5Model ? v5Dict : v4Dict);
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

bool RapidModelPaths::isComplete() const
{
    return !detModel.isEmpty() && !recModel.isEmpty() && !recDict.isEmpty();
}

QStringList rapidModelCandidateDirs()
{
    QStringList dirs;
    const auto append = [&dirs](const QString &path) {
        const QString absolute = QDir(path).absolutePath();
        if (!dirs.contains(absolute))
            dirs.append(absolute);
    };
    const QString explicitDir = trimmedEnv("KELO_PANE_OCR_MODEL_DIR");
    if (!explicitDir.isEmpty())
        append(explicitDir);

    const QDir dataHome(rapidDataHome());
    append(dataHome.filePath(u"kelo-pane/models"_s));

    const QDir lib(dataHome.filePath(u"kelo-pane/ocr-venv/lib"_s));
    QStringList pythons = lib.entryList({u"python*"_s}, QDir::Dirs, QDir::Name);
    // Without an environment the pattern itself tells the user where one would go.
    if (pythons.isEmpty())
        pythons.append(u"python*"_s);
    for (const QString &python : pythons)
        append(lib.filePath(python + u"/site-packages/rapidocr/models"_s));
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
    paths.detModel = trimmedEnv("KELO_PANE_RAPID_DET_MODEL");
    paths.recModel = trimmedEnv("KELO_PANE_RAPID_REC_MODEL");
    paths.recDict = trimmedEnv("KELO_PANE_RAPID_REC_DICT");
    if (paths.detModel.isEmpty())
        paths.detModel = findModel(dirs, u"det"_s);
    if (paths.recModel.isEmpty())
        paths.recModel = findModel(dirs, u"rec"_s);
    if (paths.recDict.isEmpty())
        paths.recDict = findDictionary(dirs, paths.recModel);
    paths.clsModel = findModel(dirs, u"cls"_s);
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
            return fail(error, u"%1 named by %2 does not exist: %3"_s
                                   .arg(QLatin1StringView(file.what), QLatin1StringView(file.variable), file.path));
        }
    }
    if (paths.isComplete())
        return true;

    QStringList searched;
    for (const QString &dir : rapidModelCandidateDirs())
        searched.append(QDir(dir).exists() ? dir : dir + u" (does not exist)"_s);
    QStringList missing;
    for (const auto &file : named)
        if (file.path.isEmpty())
            missing.append(QLatin1StringView(file.what));
    return fail(error, u"PP-OCR models not found in: %1; needs a detection model (*det*.onnx), "
                       "a recognition model (*rec*.onnx) and its dictionary (ppocr_keys_v1.txt, "
                       "or ppocrv5_dict.txt for v5 models); missing: %2; "
                       "KELO_PANE_OCR_MODEL_DIR names a folder to search first"_s
                           .arg(searched.join(u", "_s), missing.join(u", "_s)));
}

QString rapidModelPathsNote(const RapidModelPaths &paths)
{
    if (!paths.clsModel.isEmpty())
        return {};
    return u"no direction classifier (*cls*.onnx) found: text turned 90, 180 or 270 degrees will not be read"_s;
}

} // namespace kelopane::ocr_rapid

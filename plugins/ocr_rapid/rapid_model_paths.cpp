#include "rapid_model_paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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
    return QDir(QDir::homePath()).filePath(QStringLiteral(".local/share"));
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
        const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.onnx")},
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
    const QString v5 = findRapidModelFile(dirs, {kind, QStringLiteral("v5")});
    return v5.isEmpty() ? findRapidModelFile(dirs, {kind}) : v5;
}

QString findDictionary(const QStringList &dirs, const QString &recModel)
{
    const QString v5Dict = QStringLiteral("ppocrv5_dict.txt");
    const QString v4Dict = QStringLiteral("ppocr_keys_v1.txt");
    const bool v5Model = QFileInfo(recModel).fileName().toLower().contains(QLatin1String("v5"));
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

QStringList rapidModelSearchDirs()
{
    QStringList dirs;
    const QString explicitDir = trimmedEnv("KELO_PANE_OCR_MODEL_DIR");
    if (!explicitDir.isEmpty())
        appendExistingDir(&dirs, explicitDir);

    const QDir dataHome(rapidDataHome());
    appendExistingDir(&dirs, dataHome.filePath(QStringLiteral("kelo-pane/models")));

    const QDir lib(dataHome.filePath(QStringLiteral("kelo-pane/ocr-venv/lib")));
    const QStringList pythons = lib.entryList({QStringLiteral("python*")}, QDir::Dirs, QDir::Name);
    for (const QString &python : pythons)
        appendExistingDir(&dirs, lib.filePath(python + QStringLiteral("/site-packages/rapidocr/models")));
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
        paths.detModel = findModel(dirs, QStringLiteral("det"));
    if (paths.recModel.isEmpty())
        paths.recModel = findModel(dirs, QStringLiteral("rec"));
    if (paths.recDict.isEmpty())
        paths.recDict = findDictionary(dirs, paths.recModel);
    return paths;
}

} // namespace kelopane::ocr_rapid

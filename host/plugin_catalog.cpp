#include "plugin_catalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLibrary>
#include <QSet>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

// Both folders are relative to the executable, so that the binary carries no
// path of the machine it was built on and works wherever the tree is unpacked.
QString ownPluginDir()
{
    const QDir binDir(QCoreApplication::applicationDirPath());
    const QString installed = QDir::cleanPath(binDir.filePath(QStringLiteral(KELO_PANE_PLUGIN_DIR_FROM_BIN)));
    const QString buildTree = QDir::cleanPath(binDir.filePath(QStringLiteral(KELO_PANE_BUILD_PLUGIN_DIR_FROM_BIN)));
    return QFileInfo(installed).isDir() || !QFileInfo(buildTree).isDir() ? installed : buildTree;
}

PluginInfo readPluginInfo(const QString &file, const QJsonObject &meta)
{
    PluginInfo info;
    info.file = file;
    info.iid = meta.value(u"IID"_s).toString();
    info.className = meta.value(u"className"_s).toString();
    const QJsonObject data = meta.value(u"MetaData"_s).toObject();
    info.name = data.value(u"name"_s).toString();
    info.version = data.value(u"version"_s).toString();
    const QJsonObject capability = data.value(u"capabilities"_s).toArray().first().toObject();
    info.providerId = capability.value(u"providerId"_s).toString();
    info.displayName = capability.value(u"displayName"_s).toString();
    info.type = typeOfIid(info.iid);
    return info;
}

} // namespace

QString typeOfIid(const QString &iid)
{
    if (iid == QLatin1StringView(KeloPaneOcrProviderPlugin_iid))
        return u"ocr"_s;
    if (iid == QLatin1StringView(KeloPaneTranslateProviderPlugin_iid))
        return u"translation"_s;
    if (iid == QLatin1StringView(KeloPaneCodeScanProviderPlugin_iid))
        return u"code-scan"_s;
    return QString();
}

QStringList pluginSearchDirs(const QStringList &explicitDirs)
{
    if (!explicitDirs.isEmpty())
        return explicitDirs;
    const QStringList fromEnv = qEnvironmentVariable("KELO_PANE_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    if (!fromEnv.isEmpty())
        return fromEnv;
    return {ownPluginDir()};
}

QList<PluginInfo> findPlugins(const QStringList &dirs)
{
    QList<PluginInfo> plugins;
    QSet<QString> seen;
    for (const QString &dir : dirs) {
        const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            const QString path = file.canonicalFilePath();
            if (!QLibrary::isLibrary(path) || seen.contains(path))
                continue;
            seen.insert(path);
            const PluginInfo info = readPluginInfo(path, QPluginLoader(path).metaData());
            if (!info.type.isEmpty())
                plugins.append(info);
        }
    }
    return plugins;
}

PluginCatalog::PluginCatalog(const QStringList &dirs)
    : m_dirs(dirs), m_plugins(findPlugins(dirs))
{
}

PluginCatalog::~PluginCatalog()
{
    // The libraries stay mapped: only the objects are released, as the application does.
    qDeleteAll(m_instances);
}

QObject *PluginCatalog::instance(const PluginInfo &plugin, QString *error)
{
    auto loader = std::make_shared<QPluginLoader>(plugin.file);
    QObject *object = loader->instance();
    if (!object) {
        *error = u"cannot load %1: %2"_s.arg(plugin.file, loader->errorString());
        return nullptr;
    }
    if (!m_instances.contains(object))
        m_instances.append(object);
    m_loaders.append(loader);
    return object;
}

QString PluginCatalog::missingReason(const QString &type) const
{
    return u"no %1 plugin found in %2"_s.arg(type, m_dirs.join(u", "_s));
}

} // namespace kelopane::host

#pragma once

#include "host_output.h"
#include "plugin/provider_interfaces.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPluginLoader>
#include <QString>
#include <QStringList>

#include <memory>

namespace kelopane::host {

struct PluginInfo
{
    QString file;
    QString iid;
    QString className;
    QString name;
    QString version;
    QString providerId;
    QString displayName;
    QString type;
};

// Where plugins are looked for: the given folders, else KELO_PANE_PLUGIN_PATH,
// else the plugin folder that belongs to this program (build or install tree).
QStringList pluginSearchDirs(const QStringList &explicitDirs);

// Plugin files of the three provider kinds, read from their metadata alone.
QList<PluginInfo> findPlugins(const QStringList &dirs);

QString typeOfIid(const QString &iid);

// Owns the loaded plugin objects; deletes them before the process ends.
class PluginCatalog
{
public:
    explicit PluginCatalog(const QStringList &dirs);
    ~PluginCatalog();
    PluginCatalog(const PluginCatalog &) = delete;
    PluginCatalog &operator=(const PluginCatalog &) = delete;

    const QStringList &dirs() const { return m_dirs; }
    const QList<PluginInfo> &plugins() const { return m_plugins; }

    QObject *instance(const PluginInfo &plugin, QString *error);

    // The first plugin of the type that loads, casts and says it is available;
    // null with the reason of the first one that does not otherwise.
    template <typename Interface>
    Interface *provider(const QString &type, QString *reason)
    {
        QString firstReason;
        for (const PluginInfo &plugin : m_plugins) {
            if (plugin.type != type)
                continue;
            QString why;
            QObject *object = instance(plugin, &why);
            Interface *cast = qobject_cast<Interface *>(object);
            if (cast && cast->isAvailable(&why))
                return cast;
            if (why.isEmpty())
                why = cast ? QStringLiteral("%1 gives no reason").arg(plugin.name)
                           : QStringLiteral("the plugin object does not implement %1").arg(plugin.iid);
            if (firstReason.isEmpty())
                firstReason = why;
        }
        *reason = firstReason.isEmpty() ? missingReason(type) : firstReason;
        return nullptr;
    }

    // Like provider(), but says "not available: REASON" on standard error when there is none.
    template <typename Interface>
    Interface *requireProvider(const QString &type)
    {
        QString reason;
        Interface *found = provider<Interface>(type, &reason);
        if (!found)
            printError(QStringLiteral("not available: %1").arg(reason));
        return found;
    }

private:
    QString missingReason(const QString &type) const;

    QStringList m_dirs;
    QList<PluginInfo> m_plugins;
    QList<std::shared_ptr<QPluginLoader>> m_loaders;
    QList<QObject *> m_instances;
};

} // namespace kelopane::host

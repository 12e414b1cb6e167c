#pragma once

#include "plugin/provider_interfaces.h"

#include <QDir>
#include <QMetaType>
#include <QPluginLoader>
#include <QString>
#include <QtEnvironmentVariables>

// The built OCR plugin, for the tests that load it the way the host does.
namespace kelopane::testing {

inline QPluginLoader &ocrPluginLoader()
{
    static QPluginLoader loader(
        QDir(QStringLiteral(KELO_PANE_PLUGIN_DIR)).filePath(QStringLiteral("kelo-pane-ocr-rapid")));
    return loader;
}

// A new object of the built plugin's class, made through its meta-type like
// the instance entry point makes the first one, and destroyed with the
// holder, so that a test starts from the unloaded state.
class FreshPlugin
{
public:
    FreshPlugin()
    {
        if (QObject *root = ocrPluginLoader().instance()) {
            type = root->metaObject()->metaType();
            object = static_cast<QObject *>(type.create());
        }
        ocr = qobject_cast<plugin::OcrProviderPlugin *>(object);
    }
    ~FreshPlugin()
    {
        if (object)
            type.destroy(object);
    }
    FreshPlugin(const FreshPlugin &) = delete;
    FreshPlugin &operator=(const FreshPlugin &) = delete;

    QMetaType type;
    QObject *object = nullptr;
    plugin::OcrProviderPlugin *ocr = nullptr;
};

// Points the data home at an empty folder, so that models installed for the
// user stay out of the plugin's search, and clears the variables that name
// models, so that the search sees only what a test sets.
inline void isolateModelSearch(const QString &emptyDataHome)
{
    qputenv("XDG_DATA_HOME", emptyDataHome.toLocal8Bit());
    for (const char *name : {"KELO_PANE_OCR_MODEL_DIR", "KELO_PANE_RAPID_DET_MODEL", "KELO_PANE_RAPID_REC_MODEL",
                             "KELO_PANE_RAPID_REC_DICT"})
        qunsetenv(name);
}

} // namespace kelopane::testing

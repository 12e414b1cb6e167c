#include "list_command.h"

#include "host_output.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

struct Availability
{
    bool available = false;
    QString message;
};

template <typename Interface>
bool askAvailable(QObject *object, Availability *availability)
{
    Interface *provider = qobject_cast<Interface *>(object);
    if (!provider)
        return false;
    // An available provider may still say what it cannot do, such as an OCR
    // plugin without the model that reads turned text.
    availability->available = provider->isAvailable(&availability->message);
    return true;
}

Availability availabilityOf(const PluginInfo &plugin, PluginCatalog *catalog)
{
    Availability availability;
    QObject *object = catalog->instance(plugin, &availability.message);
    if (!object)
        return availability;
    if (!askAvailable<plugin::OcrProviderPlugin>(object, &availability)
        && !askAvailable<plugin::TranslateProviderPlugin>(object, &availability)
        && !askAvailable<plugin::CodeScanProviderPlugin>(object, &availability))
        availability.message = u"the plugin object does not implement %1"_s.arg(plugin.iid);
    return availability;
}

QJsonObject pluginJson(const PluginInfo &plugin, const Availability &availability)
{
    return {
        {u"file"_s, plugin.file},
        {u"iid"_s, plugin.iid},
        {u"className"_s, plugin.className},
        {u"name"_s, plugin.name},
        {u"version"_s, plugin.version},
        {u"providerId"_s, plugin.providerId},
        {u"displayName"_s, plugin.displayName},
        {u"type"_s, plugin.type},
        {u"available"_s, availability.available},
        {u"message"_s, availability.message},
    };
}

void printPluginBlock(const PluginInfo &plugin, const Availability &availability)
{
    printLine(u"%1 %2 (%3)"_s.arg(plugin.name, plugin.version, plugin.type));
    printLine(u"  provider:  %1, %2"_s.arg(plugin.providerId, plugin.displayName));
    printLine(u"  class:     %1"_s.arg(plugin.className));
    printLine(u"  iid:       %1"_s.arg(plugin.iid));
    printLine(u"  file:      %1"_s.arg(plugin.file));
    if (!availability.available)
        printLine(u"  available: no: %1"_s.arg(availability.message));
    else if (availability.message.isEmpty())
        printLine(u"  available: yes"_s);
    else
        printLine(u"  available: yes; %1"_s.arg(availability.message));
}

} // namespace

int runList(const HostOptions &options, PluginCatalog *catalog)
{
    QJsonArray plugins;
    for (const PluginInfo &plugin : catalog->plugins()) {
        const Availability availability = availabilityOf(plugin, catalog);
        if (options.json)
            plugins.append(pluginJson(plugin, availability));
        else
            printPluginBlock(plugin, availability);
    }
    if (options.json)
        printJson({{u"plugins"_s, plugins}});
    if (!catalog->plugins().isEmpty())
        return ExitOk;
    if (!options.json)
        printError(u"no plugins found in %1"_s.arg(catalog->dirs().join(u", "_s)));
    return ExitNothingFound;
}

} // namespace kelopane::host

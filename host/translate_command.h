#pragma once

#include "host_options.h"
#include "plugin_catalog.h"

namespace kelopane::host {

int runTranslate(const HostOptions &options, PluginCatalog *catalog);

// The translation provider when one is present and configured; otherwise
// prints why not and sets the exit code to use.
plugin::TranslateProviderPlugin *configuredTranslator(PluginCatalog *catalog, int *exitCode);

QJsonArray segmentsJson(const QList<plugin::TranslateSegment> &segments);

} // namespace kelopane::host

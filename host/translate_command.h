/*
 * Lets callers run the translation command or turn segments into JSON.
 */
#pragma once

#include "host_options.h"
#include "plugin_catalog.h"

namespace kelopane::host {

int runTranslate(const HostOptions &options, PluginCatalog *catalog);

QJsonArray segmentsJson(const QList<plugin::TranslateSegment> &segments);

} // namespace kelopane::host

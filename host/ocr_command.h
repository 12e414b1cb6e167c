#pragma once

#include "host_options.h"
#include "plugin_catalog.h"

namespace kelopane::host {

int runOcr(const HostOptions &options, PluginCatalog *catalog);

} // namespace kelopane::host

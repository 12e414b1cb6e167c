#pragma once

#include "plugin/provider_interfaces.h"

#include <ZXing/ReaderOptions.h>

#include <functional>

namespace kelopane::code_scan_zxing {

// The library refuses to read an image with a longer side.
constexpr int kMaxReadSide = 65535;

// The reader options every scan uses; built anew per call.
ZXing::ReaderOptions codeScanReaderOptions();

// Reads the image once as it is; only when that finds nothing, the further
// passes of scan_passes.h. Images with a side beyond the library's limit are
// read scaled down, the points mapped back. Never throws.
bool scanCodes(const QImage &image, QList<plugin::CodeScanResult> *results, QString *error);

// Runs call and turns any exception it lets out into false, a message and an
// empty results list: nothing may cross the plugin interface, where the host
// would terminate.
bool guardCodeScan(const std::function<bool()> &call, QList<plugin::CodeScanResult> *results, QString *error);

} // namespace kelopane::code_scan_zxing

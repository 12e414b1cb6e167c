#pragma once

#include "plugin/provider_interfaces.h"

#include <ZXing/ReaderOptions.h>

namespace kelopane::code_scan_zxing {

// The reader options every scan uses; built anew per call.
ZXing::ReaderOptions codeScanReaderOptions();

bool scanCodes(const QImage &image, QList<plugin::CodeScanResult> *results, QString *error);

} // namespace kelopane::code_scan_zxing

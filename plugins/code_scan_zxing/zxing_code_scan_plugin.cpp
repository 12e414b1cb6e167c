#include "zxing_code_scan_plugin.h"

#include "code_scan.h"

namespace kelopane::code_scan_zxing {

QString ZxingCodeScanPlugin::providerId() const
{
    return QStringLiteral("zxing-cpp");
}

QString ZxingCodeScanPlugin::displayName() const
{
    return QStringLiteral("ZXing-C++");
}

bool ZxingCodeScanPlugin::isAvailable(QString *) const
{
    return true;
}

bool ZxingCodeScanPlugin::scan(const QImage &image, QList<plugin::CodeScanResult> *results, QString *error)
{
    // scanCodes catches what the library throws; this also covers the copies
    // and lists made around it.
    return guardCodeScan([&] { return scanCodes(image, results, error); }, results, error);
}

} // namespace kelopane::code_scan_zxing

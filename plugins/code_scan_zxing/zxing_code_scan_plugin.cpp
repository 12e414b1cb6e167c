#include "zxing_code_scan_plugin.h"

#include "code_scan.h"

using namespace Qt::StringLiterals;

namespace kelopane::code_scan_zxing {

QString ZxingCodeScanPlugin::providerId() const
{
    return u"zxing-cpp"_s;
}

QString ZxingCodeScanPlugin::displayName() const
{
    return u"ZXing-C++"_s;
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

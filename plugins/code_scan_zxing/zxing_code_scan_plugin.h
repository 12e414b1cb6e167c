#pragma once

#include "plugin/provider_interfaces.h"

#include <QObject>

namespace kelopane::code_scan_zxing {

// The interface base is spelled out in full: moc takes the name that
// qt_metacast answers to from this base list.
class ZxingCodeScanPlugin : public QObject, public kelopane::plugin::CodeScanProviderPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "kelo-pane.CodeScanProviderPlugin/1.0" FILE "zxing_code_scan_plugin.json")
    Q_INTERFACES(kelopane::plugin::CodeScanProviderPlugin)

public:
    QString providerId() const override;
    QString displayName() const override;
    bool isAvailable(QString *error) const override;
    bool scan(const QImage &image, QList<plugin::CodeScanResult> *results, QString *error) override;
};

} // namespace kelopane::code_scan_zxing

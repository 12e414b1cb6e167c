#pragma once

#include <plugin/provider_interfaces.h>

#include <QObject>

namespace example {

// Finds one "code" in every image: its frame, with the image size as text.
// moc takes the interface name for qt_metacast from the base list as written,
// so the base is spelled out in full.
class FrameCodeScanPlugin : public QObject, public kelopane::plugin::CodeScanProviderPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KeloPaneCodeScanProviderPlugin_iid FILE "example_code_scan_plugin.json")
    Q_INTERFACES(kelopane::plugin::CodeScanProviderPlugin)

public:
    QString providerId() const override;
    QString displayName() const override;
    bool isAvailable(QString *error) const override;
    bool scan(const QImage &image, QList<kelopane::plugin::CodeScanResult> *results, QString *error) override;
};

} // namespace example

/*
 * Contract between the host and its plugins: plain value types and abstract providers for text
 * recognition, translation and code scanning. The host casts a loaded plugin object to one of the
 * interfaces, asks isAvailable and only then calls the work method. Work methods return a bool and
 * hand back their results, or a message on failure, through pointers.
 */
#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtPlugin>

namespace kelopane::plugin {

struct OcrToken
{
    QString text;
    QRectF boundingBox;
    int lineIndex = 0;
    int wordIndex = 0;
    double confidence = 0.0;
};

struct TranslateSegment
{
    int id = 0;
    QString text;
};

struct CodeScanResult
{
    QString format;
    QString text;
    // The ZXing plugin gives four corners in pixels of the scanned image: top left, top right,
    // bottom right, bottom left.
    QList<QPointF> points;
};

class OcrProviderPlugin
{
public:
    virtual ~OcrProviderPlugin() {}
    virtual QString providerId() const = 0;
    virtual QString displayName() const = 0;
    virtual bool isAvailable(QString *error) const = 0;
    virtual bool recognize(const QImage &image, QList<OcrToken> *tokens, QString *error) = 0;
};

class TranslateProviderPlugin
{
public:
    virtual ~TranslateProviderPlugin() {}
    virtual QString providerId() const = 0;
    virtual QString displayName() const = 0;
    virtual bool isAvailable(QString *error) const = 0;
    virtual bool translate(const QList<TranslateSegment> &segments, const QString &targetLanguage,
                           QList<TranslateSegment> *translated, QString *error) = 0;
};

class CodeScanProviderPlugin
{
public:
    virtual ~CodeScanProviderPlugin() {}
    virtual QString providerId() const = 0;
    virtual QString displayName() const = 0;
    virtual bool isAvailable(QString *error) const = 0;
    virtual bool scan(const QImage &image, QList<CodeScanResult> *results, QString *error) = 0;
};

} // namespace kelopane::plugin

// qobject_cast matches an interface by this string, so host and plugin must agree on it exactly.
// Changing the virtual functions of an interface calls for a new id; with the old one, a plugin
// built earlier would still cast and be called through a table that no longer fits.
#define KeloPaneOcrProviderPlugin_iid "kelo-pane.OcrProviderPlugin/1.0"
#define KeloPaneTranslateProviderPlugin_iid "kelo-pane.TranslateProviderPlugin/1.0"
#define KeloPaneCodeScanProviderPlugin_iid "kelo-pane.CodeScanProviderPlugin/1.0"

Q_DECLARE_INTERFACE(kelopane::plugin::OcrProviderPlugin, KeloPaneOcrProviderPlugin_iid)
Q_DECLARE_INTERFACE(kelopane::plugin::TranslateProviderPlugin, KeloPaneTranslateProviderPlugin_iid)
Q_DECLARE_INTERFACE(kelopane::plugin::CodeScanProviderPlugin, KeloPaneCodeScanProviderPlugin_iid)

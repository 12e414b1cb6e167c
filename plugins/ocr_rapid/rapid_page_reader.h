#pragma once

#include "plugin/provider_interfaces.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

namespace kelopane::ocr_rapid {

// The steps of reading a page that need the models.
class RapidPageModels
{
public:
    virtual ~RapidPageModels() = default;
    virtual bool load(QString *error) = 0;
    // Whether an ARGB32 page reads as holding no text without the models.
    virtual bool readsEmptyUnloaded(const QImage &argb32) const = 0;
    // Appends the tokens of an ARGB32 page to an empty list.
    virtual bool read(const QImage &argb32, QList<plugin::OcrToken> *tokens, QString *error) = 0;
};

// Loads the models on the first read and keeps that outcome, success or
// failure, for the life of the object. A page without text that comes before
// them, as an empty selection gives, is read without waiting for a load that
// it has no use for. Reads one page at a time: a second
// call waits until the first has finished, so the models load once and a
// page has the work pool, over which it spreads its lines, to itself.
class RapidPageReader
{
public:
    explicit RapidPageReader(std::unique_ptr<RapidPageModels> models);

    bool read(const QImage &image, QList<plugin::OcrToken> *tokens, QString *error);

private:
    // Call with mutex held.
    bool ensureLoaded(QString *error);

    std::mutex mutex;
    std::unique_ptr<RapidPageModels> models;
    bool loaded = false;
    bool loadFailed = false;
    QString loadError;
};

} // namespace kelopane::ocr_rapid

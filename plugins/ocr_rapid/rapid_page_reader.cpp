#include "rapid_page_reader.h"

#include "error_message.h"

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// The page as ARGB32 pixels. RGB32 is laid out as ARGB32 with every alpha
// at 0xff, so such a page, as most screenshots decode, is read in place
// rather than copied: a copy of a 6000 x 6000 scan is 137 MiB. The view
// lives only as long as the call, while the caller's image does.
QImage argb32Pixels(const QImage &image)
{
    if (image.format() == QImage::Format_RGB32)
        return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_ARGB32);
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

RapidPageReader::RapidPageReader(std::unique_ptr<RapidPageModels> models)
    : models(std::move(models))
{
}

bool RapidPageReader::ensureLoaded(QString *error)
{
    if (loaded)
        return true;
    if (loadFailed)
        return fail(error, loadError);

    QString err;
    loaded = models->load(&err);
    if (loaded)
        return true;
    loadFailed = true;
    loadError = err;
    return fail(error, err);
}

bool RapidPageReader::read(const QImage &image, QList<plugin::OcrToken> *tokens, QString *error)
{
    // A null list would otherwise crash the host that passed it.
    if (!tokens)
        return fail(error, u"ocr output target is missing"_s);
    tokens->clear();

    const std::lock_guard<std::mutex> lock(mutex);
    // The only conversion of the page: everything after it reads ARGB32 pixels.
    const QImage argb32 = argb32Pixels(image);
    if (!loaded && !loadFailed && models->readsEmptyUnloaded(argb32)) {
        setError(error, QString());
        return true;
    }
    if (!ensureLoaded(error))
        return false;
    return models->read(argb32, tokens, error);
}

} // namespace kelopane::ocr_rapid

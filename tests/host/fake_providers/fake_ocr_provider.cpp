/*
 * Gives OCR results that depend only on the image size and one environment variable, so host tests
 * can compare exact output.
 */
#include "fake_ocr_provider.h"

using namespace Qt::StringLiterals;

bool FakeOcrProvider::recognize(const QImage &image, QList<kelopane::plugin::OcrToken> *tokens, QString *error)
{
    // Cleared first, so no old tokens survive a failure or an empty result. Width is tested before
    // height: a 1x1 image fails rather than reading as empty.
    tokens->clear();
    if (image.width() < 2) {
        if (error)
            *error = u"fake ocr cannot read narrow images"_s;
        return false;
    }
    if (image.height() < 2)
        return true;
    // "Hello world" with a gap between the words, then two touching CJK characters.
    *tokens = {
        {u"Hello"_s, QRectF(10, 10, 50, 20), 0, 0, 0.9},
        {u"world"_s, QRectF(70, 10, 50, 20), 0, 1, 0.8},
        {u"你"_s, QRectF(10, 40, 20, 20), 1, 0, 0.7},
        {u"好"_s, QRectF(30, 40, 20, 20), 1, 1, 0.6},
    };
    return true;
}

bool FakeOcrProvider::isAvailable(QString *error) const
{
    if (!qEnvironmentVariableIsSet("FAKE_OCR_UNAVAILABLE"))
        return true;
    if (error)
        *error = u"fake ocr has no models"_s;
    return false;
}

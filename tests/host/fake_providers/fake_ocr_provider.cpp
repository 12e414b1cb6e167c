#include "fake_ocr_provider.h"

bool FakeOcrProvider::recognize(const QImage &image, QList<kelopane::plugin::OcrToken> *tokens, QString *error)
{
    tokens->clear();
    if (image.width() < 2) {
        if (error)
            *error = QStringLiteral("fake ocr cannot read narrow images");
        return false;
    }
    if (image.height() < 2)
        return true;
    // "Hello world" with a gap between the words, then two touching CJK characters.
    *tokens = {
        {QStringLiteral("Hello"), QRectF(10, 10, 50, 20), 0, 0, 0.9},
        {QStringLiteral("world"), QRectF(70, 10, 50, 20), 0, 1, 0.8},
        {QStringLiteral("你"), QRectF(10, 40, 20, 20), 1, 0, 0.7},
        {QStringLiteral("好"), QRectF(30, 40, 20, 20), 1, 1, 0.6},
    };
    return true;
}

bool FakeOcrProvider::isAvailable(QString *error) const
{
    if (!qEnvironmentVariableIsSet("FAKE_OCR_UNAVAILABLE"))
        return true;
    if (error)
        *error = QStringLiteral("fake ocr has no models");
    return false;
}

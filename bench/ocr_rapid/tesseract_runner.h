#pragma once

#include <QImage>
#include <QString>

// One tesseract run on an image, English, automatic page segmentation.
struct TesseractRun
{
    bool ok = false;
    QString text;
    QString error;
    qint64 nanoseconds = 0;
};

// Whether a tesseract program is on the path.
bool tesseractAvailable();

// Writes the image to a temporary PNG and reads tesseract's text from its
// standard output; the time covers the whole process.
TesseractRun runTesseract(const QImage &image);

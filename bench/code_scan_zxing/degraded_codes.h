#pragma once

#include <QImage>
#include <QPolygonF>
#include <QString>

#include <ZXing/BarcodeFormat.h>

#include <random>

namespace kelopane::scan_bench {

// Black modules on white, modulePx pixels each, with a quiet zone; 1-D codes
// are barHeight modules tall. Null when the writer refuses the text.
QImage renderCode(ZXing::BarcodeFormat format, const QString &text, int modulePx, int barHeight = 30);

// What a camera does to a printed code, each step optional (0 or 1 leaves it out).
struct Degradation
{
    QSize canvas{640, 480};
    qreal codeShare = 0.5;      // width of the code over the canvas width
    qreal rotation = 0.0;       // degrees
    qreal perspective = 0.0;    // share of the code's width the far edge shrinks by
    qreal contrast = 1.0;       // ink to paper distance, 1 = black on white
    qreal paper = 1.0;          // paper brightness before lighting
    qreal lightFalloff = 0.0;   // share of brightness lost towards one corner
    qreal shadow = 0.0;         // darkness of a soft shadow edge across the code
    qreal blurRadius = 0.0;     // pixels, three box passes
    qreal noiseSigma = 0.0;     // gray levels
    qreal gamma = 1.0;          // applied last but for the compression
    int jpegQuality = 0;        // 0 = no JPEG round trip
    bool colour = false;        // blue ink on yellowish paper
    bool srgbTagged = false;    // the image declares sRGB
};

// The code placed into a canvas and degraded; where the code's corners went.
QImage degrade(const QImage &code, const Degradation &how, std::mt19937 *rng, QPolygonF *corners);

} // namespace kelopane::scan_bench

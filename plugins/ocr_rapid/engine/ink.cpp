#include "engine/ink.h"

#include <cstdlib>

namespace kelopane::ocr_rapid {

int rapidMedianLevel(const RapidLevelHistogram &histogram, qint64 count)
{
    qint64 seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (2 * seen > count)
            return level;
    }
    return 255;
}

int rapidMedianGrey(const QImage &grey)
{
    RapidLevelHistogram histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[row[x]];
    }
    return rapidMedianLevel(histogram, qint64(grey.width()) * grey.height());
}

bool rapidIsInk(QRgb pixel, QRgb background)
{
    return std::abs(qRed(pixel) - qRed(background)) > kRapidPageInkContrast
        || std::abs(qGreen(pixel) - qGreen(background)) > kRapidPageInkContrast
        || std::abs(qBlue(pixel) - qBlue(background)) > kRapidPageInkContrast;
}

} // namespace kelopane::ocr_rapid

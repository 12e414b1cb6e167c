#include "code_scan.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>

using namespace kelopane::code_scan_zxing;

namespace {

// Larger pictures only make each run slow: the reader is not instrumented, so
// they add no coverage, and the size limits have tests of their own.
constexpr qint64 kMaxPixels = 4 * 1024 * 1024;

bool withinPixelBudget(const QSize &size)
{
    return !size.isValid() || qint64(size.width()) * size.height() <= kMaxPixels;
}

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image format plugins are found through the application's library paths.
    static QCoreApplication application(*argc, *argv);
    // Every broken picture makes the readers warn; the log would drown the fuzzer's.
    qInstallMessageHandler(dropMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // What QImage::fromData does, plus the host's orientation handling.
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (!withinPixelBudget(reader.size()))
        return 0;
    const QImage image = reader.read();
    if (!withinPixelBudget(image.size()))
        return 0;

    QList<kelopane::plugin::CodeScanResult> results;
    QString error;
    const bool ok = scanCodes(image, &results, &error);
    if (ok == image.isNull() || (!ok && error.isEmpty()))
        std::abort();
    for (const kelopane::plugin::CodeScanResult &result : results) {
        if (result.text.trimmed().isEmpty() || result.format.isEmpty() || result.points.size() != 4)
            std::abort();
    }
    return 0;
}

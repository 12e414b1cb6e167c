#include "code_scan.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

using namespace kelopane::code_scan_zxing;

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

// Larger pictures only make each run slow: the reader is not instrumented, so
// they add no coverage, and the size limits have tests of their own.
constexpr qint64 kMaxPixels = 4 * 1024 * 1024;

bool withinPixelBudget(const QSize &size)
{
    return !size.isValid() || qint64(size.width()) * size.height() <= kMaxPixels;
}

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// Qt's image readers and ZXing-C++ give the fuzzer no coverage of their own, so
// what they made of an input is reported as extra counters: a mutation that
// decodes to a new kind of image or a new kind of code is kept in the corpus.
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t decodeFeatures[256];

int log2Bucket(int side)
{
    int bucket = 0;
    while (side > 1 && bucket < 31) {
        side >>= 1;
        ++bucket;
    }
    return bucket;
}

void markDecoded(const QByteArray &readerFormat, const QImage &image)
{
    decodeFeatures[log2Bucket(image.width())] = 1;
    decodeFeatures[32 + log2Bucket(image.height())] = 1;
    decodeFeatures[64 + int(image.format()) % 64] = 1;
    decodeFeatures[128 + int(qHash(readerFormat) % 32)] = 1;
}

void markScanned(const QList<kelopane::plugin::CodeScanResult> &results)
{
    decodeFeatures[160 + std::min<int>(int(results.size()), 31)] = 1;
    for (const kelopane::plugin::CodeScanResult &result : results)
        decodeFeatures[192 + int(qHash(result.format) % 64)] = 1;
}

quint32 crc32(const uint8_t *data, size_t size)
{
    quint32 crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

quint32 readBigEndian(const uint8_t *bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

// libpng rejects a chunk whose checksum does not match, so without this almost
// every mutation of a PNG ends in its header check and never reaches the scan.
void fixPngChecksums(uint8_t *data, size_t size)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < sizeof signature || std::memcmp(data, signature, sizeof signature) != 0)
        return;
    size_t chunk = sizeof signature;
    while (size - chunk >= 12) {
        const size_t length = readBigEndian(data + chunk);
        if (length > size - chunk - 12)
            return;
        const quint32 crc = crc32(data + chunk + 4, length + 4);
        uint8_t *stored = data + chunk + 8 + length;
        for (int i = 0; i < 4; ++i)
            stored[i] = uint8_t(crc >> (24 - 8 * i));
        chunk += 12 + length;
    }
}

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
    if (!image.isNull())
        markDecoded(reader.format(), image);

    QList<kelopane::plugin::CodeScanResult> results;
    QString error;
    const bool ok = scanCodes(image, &results, &error);
    // A decoded image is scanned, unless it is too large to scale into the library's limits.
    const bool refusedAsTooLarge = error.startsWith("image too large for code scan: "_L1);
    if (ok == image.isNull() || (!ok && !image.isNull() && !refusedAsTooLarge) || (!ok && error.isEmpty()))
        std::abort();
    markScanned(results);
    for (const kelopane::plugin::CodeScanResult &result : results) {
        if (result.text.trimmed().isEmpty() || result.format.isEmpty() || result.points.size() != 4)
            std::abort();
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    fixPngChecksums(data, size);
    return size;
}

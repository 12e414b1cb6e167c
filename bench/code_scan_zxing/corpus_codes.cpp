/*
 * Finds the photos of the corpus with their expected texts and judges what a decoder read in them.
 * A text file of the same base name marks a photo as holding a code and gives its text. Before
 * comparing, each result is brought into the corpus's spelling by rules that depend on its format,
 * so decoders that write a symbol differently are judged alike.
 */
#include "corpus_codes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace kelopane::scan_bench {

namespace {

// ASCII's names of its control characters, 0 to 31, as ZXing-C++ prints them.
const char *const kControlNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF",
                                     "VT", "FF", "CR", "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                     "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};
// Unicode's pictures of those characters start here, in the same order.
constexpr char16_t kControlPictures = 0x2400;

// Handles both spellings of each character: "<GS>" and U+241D, which is 0x2400 + 29, both become
// character 29.
QString withControlCharacters(QString text)
{
    for (int code = 0; code < 32; ++code) {
        text.replace(u'<' + QLatin1StringView(kControlNames[code]) + u'>', QChar(code));
        text.replace(QChar(kControlPictures + code), QChar(code));
    }
    return text;
}

bool isCodabarGuard(QChar c)
{
    return c >= u'A' && c <= u'D';
}

} // namespace

QString codeCorpusDir()
{
    // A variable set to the empty string counts as not set.
    const QString named = qEnvironmentVariable("KELO_PANE_CODE_CORPUS");
    return named.isEmpty() ? QStringLiteral(KELO_PANE_SOURCE_DIR "/../shared/corpus/codes") : named;
}

QList<CorpusPhoto> codeCorpusPhotos(const QString &dir)
{
    QList<CorpusPhoto> photos;
    const QDir folder(dir);
    if (!folder.exists())
        return photos;
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files, QDir::Name)) {
        if (file.suffix() == "txt"_L1)
            continue;
        CorpusPhoto photo{file.absoluteFilePath(), false, QString()};
        QFile truth(file.absolutePath() + u'/' + file.completeBaseName() + u".txt"_s);
        // The file's presence decides, so an empty one still marks a code. Its bytes are taken
        // untrimmed: a line break at the end would be part of the expected text.
        if (truth.open(QIODevice::ReadOnly)) {
            photo.hasCode = true;
            photo.expected = QString::fromUtf8(truth.readAll());
        }
        photos.append(photo);
    }
    return photos;
}

QString corpusText(const QString &format, const QString &text)
{
    // "A123B" becomes "123". The length check keeps a lone letter from serving as both start and
    // stop.
    if (format == "Codabar"_L1 && text.size() >= 2 && isCodabarGuard(text.front()) && isCodabarGuard(text.back()))
        return text.mid(1, text.size() - 2);
    if (format.startsWith("DataBar"_L1) && text.startsWith("(01)"_L1))
        return text.mid(4);
    if (format.startsWith("EAN"_L1) || format.startsWith("UPC"_L1)) {
        // "4006381333931 12" loses " 12"; other digit counts after the space stay.
        static const QRegularExpression addOn(u" (\\d{2}|\\d{5})$"_s);
        return QString(text).remove(addOn);
    }
    if (format == "MaxiCode"_L1)
        return withControlCharacters(text);
    return text;
}

// Both flags can be set by one photo, when the expected text comes with another.
PhotoVerdict judgePhoto(const CorpusPhoto &photo, const QList<plugin::CodeScanResult> &results)
{
    PhotoVerdict verdict;
    for (const plugin::CodeScanResult &result : results) {
        if (photo.hasCode && corpusText(result.format, result.text) == photo.expected)
            verdict.read = true;
        else
            verdict.wrong = true;
    }
    return verdict;
}

} // namespace kelopane::scan_bench

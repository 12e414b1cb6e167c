#include "image_input.h"

#include "host_output.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

// Read whole, because telling the format from the content needs to seek back.
QByteArray standardInput()
{
    QFile input;
    return input.open(stdin, QIODevice::ReadOnly) ? input.readAll() : QByteArray();
}

} // namespace

bool readImage(const QString &path, QImage *image)
{
    QBuffer input;
    QImageReader reader;
    if (path == "-"_L1) {
        input.setData(standardInput());
        input.open(QIODevice::ReadOnly);
        reader.setDevice(&input);
    } else {
        // A FIFO would block the read until a writer came, a device might never end.
        const QFileInfo info(path);
        if (info.exists() && !info.isFile()) {
            printError(u"cannot read image: %1: not a regular file"_s.arg(path));
            return false;
        }
        reader.setFileName(path);
    }
    // Photos carry their orientation in metadata; results refer to the upright image.
    reader.setAutoTransform(true);
    *image = reader.read();
    if (image->isNull()) {
        printError(u"cannot read image: %1"_s.arg(path));
        return false;
    }
    return true;
}

} // namespace kelopane::host

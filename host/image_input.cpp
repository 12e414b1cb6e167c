#include "image_input.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

// Read whole, because telling the format from the content needs to seek back.
QByteArray standardInput()
{
    QFile input;
    return input.open(stdin, QIODevice::ReadOnly) ? input.readAll() : QByteArray();
}

bool cannotRead(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool readImage(const QString &path, QImage *image, QString *error)
{
    QBuffer input;
    QImageReader reader;
    if (path == "-"_L1) {
        // Standard input is read whole by the first "-" to come; a later one finds it empty.
        static QMutex standardInputLock;
        const QMutexLocker locker(&standardInputLock);
        input.setData(standardInput());
        input.open(QIODevice::ReadOnly);
        reader.setDevice(&input);
    } else {
        // A FIFO would block the read until a writer came, a device might never end.
        const QFileInfo info(path);
        if (info.exists() && !info.isFile())
            return cannotRead(error, u"cannot read image: %1: not a regular file"_s.arg(path));
        reader.setFileName(path);
    }
    // Photos carry their orientation in metadata; results refer to the upright image.
    reader.setAutoTransform(true);
    *image = reader.read();
    if (image->isNull())
        return cannotRead(error, u"cannot read image: %1"_s.arg(path));
    return true;
}

} // namespace kelopane::host

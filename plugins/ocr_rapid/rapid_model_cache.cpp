#include "rapid_model_cache.h"

#include <QCryptographicHash>
#include <QHashFunctions>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kelopane::ocr_rapid {

namespace {

const QByteArray kMagic = QByteArrayLiteral("kelo-pane optimised model 1\n");
constexpr qsizetype kDigestSize = 8;

// A damaged or cut-off file, not a forged one, is what the digest guards
// against; a cryptographic hash would cost more than loading the model. The
// seed is fixed so that every process computes the same value; the cache
// entry's name holds the Qt version, whose hash function this is.
QByteArray digest(QByteArrayView data)
{
    const quint64 value = qHash(data, size_t(0x6b656c6f70616e65));
    return QByteArray::number(value, 16).rightJustified(kDigestSize * 2, '0');
}

// Entries of one model file share the part of the name before the key.
QString entryPrefix(const QString &modelPath)
{
    return QFileInfo(modelPath).completeBaseName() + QLatin1Char('-');
}

} // namespace

QString rapidModelCacheDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("kelo-pane-ocr-rapid"));
}

QString rapidModelCachePath(const QString &cacheDir, const QString &modelPath, const QByteArray &variant)
{
    const QFileInfo model(modelPath);
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(model.absoluteFilePath().toUtf8());
    key.addData(QByteArray::number(model.size()));
    key.addData(QByteArray::number(model.lastModified(QTimeZone::UTC).toMSecsSinceEpoch()));
    key.addData(variant);
    const QString name = entryPrefix(modelPath) + QString::fromLatin1(key.result().toHex().left(24)) + ".ort";
    return QDir(cacheDir).filePath(name);
}

bool readRapidModelCache(const QString &path, QByteArray *model)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stored = file.readAll();
    const qsizetype header = kMagic.size() + kDigestSize * 2;
    if (stored.size() <= header || !stored.startsWith(kMagic))
        return false;
    const QByteArrayView body = QByteArrayView(stored).sliced(header);
    if (digest(body) != QByteArrayView(stored).sliced(kMagic.size(), header - kMagic.size()))
        return false;
    *model = body.toByteArray();
    return true;
}

bool writeRapidModelCache(const QString &path, const QByteArray &model)
{
    const QFileInfo entry(path);
    if (!QDir().mkpath(entry.absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(kMagic);
    file.write(digest(model));
    file.write(model);
    if (!file.commit())
        return false;
    const QString prefix = entry.fileName().left(entry.fileName().lastIndexOf(QLatin1Char('-')) + 1);
    const QDir dir = entry.absoluteDir();
    for (const QString &old : dir.entryList({prefix + "*.ort"}, QDir::Files)) {
        if (old != entry.fileName())
            QFile::remove(dir.filePath(old));
    }
    return true;
}

} // namespace kelopane::ocr_rapid

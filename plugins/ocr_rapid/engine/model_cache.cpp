#include "engine/model_cache.h"

#include <QCryptographicHash>

#include <utility>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

const QByteArray kMagic = "kelo-pane optimised model 1 "_ba;
// The model after the header stays as aligned as the buffer it is read into.
constexpr qsizetype kHeaderSize = 128;

// A damaged or cut-off file, not a forged one, is what the digest guards
// against; BLAKE2b is the fastest of Qt's hashes that are the same in every
// process (qHash is seeded per process).
QByteArray header(QByteArrayView model)
{
    const QByteArray digest = QCryptographicHash::hash(model, QCryptographicHash::Blake2b_256).toHex();
    const QByteArray text = kMagic + QByteArray::number(model.size()) + ' ' + digest;
    return text.leftJustified(kHeaderSize - 1, ' ', true) + '\n';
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
    return base.isEmpty() ? QString() : QDir(base).filePath(u"kelo-pane-ocr-rapid"_s);
}

QString rapidModelCachePath(const QString &cacheDir, const QString &modelPath, const QByteArray &variant)
{
    const QFileInfo model(modelPath);
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(model.absoluteFilePath().toUtf8());
    key.addData(QByteArray::number(model.size()));
    key.addData(QByteArray::number(model.lastModified(QTimeZone::UTC).toMSecsSinceEpoch()));
    key.addData(variant);
    const QString name = entryPrefix(modelPath) + QString::fromLatin1(key.result().toHex().left(24)) + u".ort"_s;
    return QDir(cacheDir).filePath(name);
}

bool readRapidModelCacheEntry(const QString &path, RapidModelCacheEntry *entry)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray stored = file.readAll();
    if (stored.size() <= kHeaderSize)
        return false;
    entry->header = stored.first(kHeaderSize);
    // Moved, not copied: the model keeps the header's alignment for its weights.
    entry->model = std::move(stored).sliced(kHeaderSize);
    return true;
}

bool rapidModelCacheIsIntact(const RapidModelCacheEntry &entry)
{
    return entry.header == header(entry.model);
}

bool readRapidModelCache(const QString &path, QByteArray *model)
{
    RapidModelCacheEntry entry;
    if (!readRapidModelCacheEntry(path, &entry) || !rapidModelCacheIsIntact(entry))
        return false;
    *model = std::move(entry.model);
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
    file.write(header(model));
    file.write(model);
    if (!file.commit())
        return false;
    const QString prefix = entry.fileName().left(entry.fileName().lastIndexOf(QLatin1Char('-')) + 1);
    const QDir dir = entry.absoluteDir();
    for (const QString &old : dir.entryList({prefix + u"*.ort"_s}, QDir::Files)) {
        if (old != entry.fileName())
            QFile::remove(dir.filePath(old));
    }
    return true;
}

} // namespace kelopane::ocr_rapid

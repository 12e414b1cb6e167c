#pragma once

#include <QByteArray>
#include <QString>

namespace kelopane::ocr_rapid {

// The folder for optimised models in the user's cache location.
QString rapidModelCacheDir();

// Where the optimised form of modelPath is kept in cacheDir. The name holds
// the model file's path, size and modification time and the variant (runtime
// version and settings), so that a changed model gets a new entry.
QString rapidModelCachePath(const QString &cacheDir, const QString &modelPath, const QByteArray &variant);

// An entry as stored: the model, and the header with its digest, which
// rapidModelCacheIsIntact checks, perhaps while the model is already in use.
struct RapidModelCacheEntry
{
    QByteArray header;
    QByteArray model;
};

// The entry stored at path, unchecked; false when it is missing or too short.
bool readRapidModelCacheEntry(const QString &path, RapidModelCacheEntry *entry);

// Whether the entry's model is the one its header was written for.
bool rapidModelCacheIsIntact(const RapidModelCacheEntry &entry);

// The model stored at path; false when it is missing or its digest does not match.
bool readRapidModelCache(const QString &path, QByteArray *model);

// Stores model with its digest at path, in place of the entries of earlier
// versions of the same model file.
bool writeRapidModelCache(const QString &path, const QByteArray &model);

} // namespace kelopane::ocr_rapid

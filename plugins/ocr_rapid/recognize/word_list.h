#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

struct Hunhandle;

namespace kelopane::ocr_rapid {

// The words of a language as a hunspell dictionary spells them (with its
// affixes, numbers and ordinals), for telling a misread word from a printed
// one. Holds no word until a dictionary is loaded.
class RapidWordList
{
public:
    RapidWordList() = default;
    ~RapidWordList();
    RapidWordList(const RapidWordList &) = delete;
    RapidWordList &operator=(const RapidWordList &) = delete;

    // The dictionary NAME.aff and NAME.dic beside it.
    bool load(const QString &affPath, const QString &dicPath, QString *error = nullptr);
    bool isLoaded() const { return handle != nullptr; }
    bool contains(const QString &word) const;

private:
    Hunhandle *handle = nullptr;
    bool utf8 = true;
    // hunspell keeps the affixes of the word it checks in the handle.
    mutable QMutex mutex;
};

// Where the system's dictionaries are looked for: the folders DICPATH names
// (colon-separated, as hunspell's own tools take it), else Debian's.
QStringList rapidWordListDirs();

// The English word list (Debian's hunspell-en-us), loaded on first use; it
// holds no word when the dictionary is not installed.
const RapidWordList &rapidEnglishWords();

// What reading without that word list misses; empty when it is there.
QString rapidWordListNote();

} // namespace kelopane::ocr_rapid

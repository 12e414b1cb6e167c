#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <iconv.h>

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
    // The word in the dictionary's character set, under the mutex.
    bool encode(const QString &word, QByteArray *bytes) const;

    Hunhandle *handle = nullptr;
    // From UTF-8 to the dictionary's set; none for a UTF-8 dictionary.
    iconv_t converter = iconv_t(-1);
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

// The word list of a language, by its code or locale name ("de", "pt_BR"):
// Debian's hunspell dictionary of that locale, else of the language's main
// one (de_DE for de), loaded on first use; null when none is installed.
const RapidWordList *rapidWordsOf(const QString &language);

// The languages of `languages` that have no word list installed, each with
// the dictionary looked for.
QStringList rapidMissingWordLists(const QStringList &languages);

bool rapidLanguageIsEnglish(const QString &language);

} // namespace kelopane::ocr_rapid

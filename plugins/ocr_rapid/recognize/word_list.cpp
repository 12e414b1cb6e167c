#include "recognize/word_list.h"

#include "error_message.h"

#include <QDir>
#include <QHash>
#include <QMap>
#include <QFileInfo>
#include <QMutexLocker>

#include <hunspell.h>
#include <iconv.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

const QString kEnglishDictionary = u"en_US"_s;

bool findDictionary(const QString &name, QString *aff, QString *dic)
{
    for (const QString &dir : rapidWordListDirs()) {
        const QString base = QDir(dir).filePath(name);
        if (QFileInfo(base + u".aff"_s).isFile() && QFileInfo(base + u".dic"_s).isFile()) {
            *aff = base + u".aff"_s;
            *dic = base + u".dic"_s;
            return true;
        }
    }
    return false;
}

// The dictionary Debian installs for a language whose name is not its locale's.
const QHash<QString, QString> &mainDictionaries()
{
    static const QHash<QString, QString> names{
        {u"ca"_s, u"ca"_s},    {u"cs"_s, u"cs_CZ"_s}, {u"da"_s, u"da_DK"_s}, {u"de"_s, u"de_DE"_s},
        {u"en"_s, u"en_US"_s}, {u"es"_s, u"es_ES"_s}, {u"fr"_s, u"fr_FR"_s}, {u"hu"_s, u"hu_HU"_s},
        {u"it"_s, u"it_IT"_s}, {u"nb"_s, u"nb_NO"_s}, {u"nl"_s, u"nl_NL"_s}, {u"nn"_s, u"nn_NO"_s},
        {u"no"_s, u"nb_NO"_s}, {u"pl"_s, u"pl_PL"_s}, {u"pt"_s, u"pt_PT"_s}, {u"ro"_s, u"ro_RO"_s},
        {u"sk"_s, u"sk_SK"_s}, {u"sv"_s, u"sv_SE"_s}, {u"tr"_s, u"tr_TR"_s},
    };
    return names;
}

QStringList dictionaryNames(const QString &language)
{
    QStringList names{language};
    const QString main = mainDictionaries().value(language.section(u'_', 0, 0));
    if (!main.isEmpty() && !names.contains(main))
        names.append(main);
    return names;
}

bool findLanguageDictionary(const QString &language, QString *aff, QString *dic)
{
    for (const QString &name : dictionaryNames(language))
        if (findDictionary(name, aff, dic))
            return true;
    return false;
}

} // namespace

RapidWordList::~RapidWordList()
{
    if (handle)
        Hunspell_destroy(handle);
    if (converter != iconv_t(-1))
        iconv_close(converter);
}

bool RapidWordList::load(const QString &affPath, const QString &dicPath, QString *error)
{
    if (!QFileInfo(affPath).isFile() || !QFileInfo(dicPath).isFile())
        return fail(error, u"no hunspell dictionary at %1"_s.arg(dicPath));
    Hunhandle *loaded = Hunspell_create(QFile::encodeName(affPath).constData(), QFile::encodeName(dicPath).constData());
    if (!loaded)
        return fail(error, u"cannot read the hunspell dictionary %1"_s.arg(dicPath));
    const QByteArray encoding = QByteArray(Hunspell_get_dic_encoding(loaded)).toUpper();
    // Polish and other dictionaries are in an ISO 8859 set of their own.
    iconv_t toDictionary = encoding == "UTF-8" ? iconv_t(-1) : iconv_open(encoding.constData(), "UTF-8");
    if (encoding != "UTF-8" && toDictionary == iconv_t(-1)) {
        Hunspell_destroy(loaded);
        return fail(error, u"hunspell dictionary %1 is in %2, which iconv cannot write"_s.arg(
                               dicPath, QString::fromLatin1(encoding)));
    }
    QMutexLocker lock(&mutex);
    if (handle)
        Hunspell_destroy(handle);
    if (converter != iconv_t(-1))
        iconv_close(converter);
    handle = loaded;
    converter = toDictionary;
    return true;
}

bool RapidWordList::encode(const QString &word, QByteArray *bytes) const
{
    *bytes = word.toUtf8();
    if (converter == iconv_t(-1))
        return true;
    QByteArray utf8 = *bytes;
    QByteArray out(utf8.size() * 2 + 4, '\0');
    char *in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    char *outAt = out.data();
    size_t outLeft = size_t(out.size() - 1);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // A letter the dictionary's set lacks makes a word it cannot hold.
    if (iconv(converter, &in, &inLeft, &outAt, &outLeft) == size_t(-1))
        return false;
    out.truncate(outAt - out.data());
    *bytes = out;
    return true;
}

bool RapidWordList::contains(const QString &word) const
{
    if (!handle || word.isEmpty())
        return false;
    QMutexLocker lock(&mutex);
    QByteArray bytes;
    return encode(word, &bytes) && Hunspell_spell(handle, bytes.constData()) != 0;
}

QStringList rapidWordListDirs()
{
    const QStringList named = qEnvironmentVariable("DICPATH").split(u':', Qt::SkipEmptyParts);
    return named.isEmpty() ? QStringList{u"/usr/share/hunspell"_s} : named;
}

const RapidWordList &rapidEnglishWords()
{
    static const RapidWordList *const words = [] {
        auto *list = new RapidWordList;
        QString aff;
        QString dic;
        if (findDictionary(kEnglishDictionary, &aff, &dic))
            list->load(aff, dic);
        return list;
    }();
    return *words;
}

QString rapidWordListNote()
{
    QString aff;
    QString dic;
    if (findDictionary(kEnglishDictionary, &aff, &dic))
        return {};
    return u"no English word list (hunspell %1.dic in %2) found: letters and digits of one shape (l and I, O and 0) are "
           "told apart by their neighbours only"_s.arg(kEnglishDictionary, rapidWordListDirs().join(u':'));
}

const RapidWordList *rapidWordsOf(const QString &language)
{
    if (rapidLanguageIsEnglish(language))
        return rapidEnglishWords().isLoaded() ? &rapidEnglishWords() : nullptr;
    // Loaded once per language and kept for the process, as the English list
    // is: the map is never destroyed, so its lists stay reachable to the end.
    // Each language loads under its own flag, so that several load at once.
    struct Entry
    {
        std::once_flag loaded;
        const RapidWordList *list = nullptr;
    };
    static QMutex mutex;
    static auto *const entries = new QMap<QString, Entry *>;
    Entry *entry = nullptr;
    {
        QMutexLocker lock(&mutex);
        Entry *&slot = (*entries)[language];
        if (!slot)
            slot = new Entry;
        entry = slot;
    }
    std::call_once(entry->loaded, [&] {
        QString aff;
        QString dic;
        if (!findLanguageDictionary(language, &aff, &dic))
            return;
        auto *list = new RapidWordList;
        if (list->load(aff, dic))
            entry->list = list;
        else
            delete list;
    });
    return entry->list;
}

QStringList rapidMissingWordLists(const QStringList &languages)
{
    QStringList missing;
    for (const QString &language : languages) {
        QString aff;
        QString dic;
        if (!findLanguageDictionary(rapidLanguageIsEnglish(language) ? kEnglishDictionary : language, &aff, &dic))
            missing << u"%1 (hunspell %2.dic)"_s.arg(language, dictionaryNames(language).constLast());
    }
    return missing;
}

bool rapidLanguageIsEnglish(const QString &language)
{
    return language.section(u'_', 0, 0) == u"en"_s;
}

} // namespace kelopane::ocr_rapid

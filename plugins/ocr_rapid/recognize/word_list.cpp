#include "recognize/word_list.h"

#include "error_message.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <hunspell.h>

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

} // namespace

RapidWordList::~RapidWordList()
{
    if (handle)
        Hunspell_destroy(handle);
}

bool RapidWordList::load(const QString &affPath, const QString &dicPath, QString *error)
{
    if (!QFileInfo(affPath).isFile() || !QFileInfo(dicPath).isFile())
        return fail(error, u"no hunspell dictionary at %1"_s.arg(dicPath));
    Hunhandle *loaded = Hunspell_create(QFile::encodeName(affPath).constData(), QFile::encodeName(dicPath).constData());
    if (!loaded)
        return fail(error, u"cannot read the hunspell dictionary %1"_s.arg(dicPath));
    const QString encoding = QString::fromLatin1(Hunspell_get_dic_encoding(loaded)).toUpper();
    if (encoding != u"UTF-8"_s && encoding != u"ISO8859-1"_s) {
        Hunspell_destroy(loaded);
        return fail(error, u"hunspell dictionary %1 is in %2, neither UTF-8 nor ISO8859-1"_s.arg(dicPath, encoding));
    }
    QMutexLocker lock(&mutex);
    if (handle)
        Hunspell_destroy(handle);
    handle = loaded;
    utf8 = encoding == u"UTF-8"_s;
    return true;
}

bool RapidWordList::contains(const QString &word) const
{
    if (!handle || word.isEmpty())
        return false;
    const QByteArray bytes = utf8 ? word.toUtf8() : word.toLatin1();
    QMutexLocker lock(&mutex);
    return Hunspell_spell(handle, bytes.constData()) != 0;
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

} // namespace kelopane::ocr_rapid

#include "european_pages.h"
#include "rendered_page.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>

using namespace Qt::StringLiterals;

using kelopane::testing::PageLook;
using kelopane::testing::pixelFont;
using kelopane::testing::stackedLines;
using kelopane::testing::textPage;

namespace european_pages {

namespace {

const QString kLocaleDir = u"/usr/share/locale"_s;
// Messages of a line's length, in characters: shorter ones are mostly single
// words ("Abbrechen"), longer ones wrap in the programs that print them.
constexpr qsizetype kMinLineLength = 24;
constexpr qsizetype kMaxLineLength = 64;
constexpr int kLinesPerPage = 8;
// Line pitch and page margin, in font pixel sizes.
constexpr double kLinePitch = 1.9;
constexpr double kMargin = 2.0;
constexpr quint32 kMoMagic = 0x950412de;

// The translations of a GNU .mo catalogue, the first plural form of each.
QStringList moTranslations(const QByteArray &mo)
{
    if (mo.size() < 28)
        return {};
    const auto word = [&](qsizetype at) -> quint32 {
        return at + 4 <= mo.size() ? qFromLittleEndian<quint32>(mo.constData() + at) : 0;
    };
    if (word(0) != kMoMagic)
        return {};
    const quint32 count = word(8);
    const quint32 table = word(16);
    QStringList texts;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 length = word(table + 8 * i);
        const quint32 offset = word(table + 8 * i + 4);
        if (length == 0 || qsizetype(offset) + length > mo.size())
            continue;
        const QByteArray text = mo.mid(offset, length);
        texts << QString::fromUtf8(text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0')));
    }
    return texts;
}

bool readsAsProse(const QString &text)
{
    static const QRegularExpression markup(u"[%\\\\<>`${}|_=\\[\\]@#~^*\\n\\t]|\\.\\.\\.|--"_s);
    static const QRegularExpression words(u"\\p{L}{2,}"_s);
    if (text.size() < kMinLineLength || text.size() > kMaxLineLength || text != text.trimmed())
        return false;
    if (text.contains(markup) || text.contains(u"  "_s))
        return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return text.count(words) >= 3;
}

Page drawnPage(QRandomGenerator *r, const Language &language, const QStringList &pool, const QString &family,
               const QString &label, int pixelSize, bool dark)
{
    Page page;
    page.language = language.locale;
    page.tesseract = language.tesseract;
    for (int i = 0; i < kLinesPerPage; ++i)
        page.lines << pool.at(int(r->bounded(int(pool.size()))));
    const QFont font = pixelFont(family, pixelSize);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : std::as_const(page.lines))
        width = std::max(width, metrics.horizontalAdvance(line));
    const int margin = int(kMargin * pixelSize);
    const int pitch = int(kLinePitch * pixelSize);
    const QSize size(width + 2 * margin, int(page.lines.size()) * pitch + 2 * margin);
    const PageLook look = dark ? PageLook{QColor(0x1e, 0x1f, 0x24), QColor(0xd8, 0xda, 0xde)}
                               : PageLook{QColor(0xfb, 0xfb, 0xf8), QColor(0x20, 0x22, 0x28)};
    page.image = textPage(size, stackedLines(page.lines, QPoint(margin, margin), pitch), font, look);
    page.name = u"%1 %2 %3 px %4"_s.arg(language.locale, label).arg(pixelSize).arg(dark ? u"dark"_s : u"light"_s);
    return page;
}

} // namespace

const QList<Language> &languages()
{
    static const QList<Language> all{
        {u"de"_s, u"deu"_s, u"German"_s},    {u"fr"_s, u"fra"_s, u"French"_s},     {u"es"_s, u"spa"_s, u"Spanish"_s},
        {u"pt"_s, u"por"_s, u"Portuguese"_s}, {u"it"_s, u"ita"_s, u"Italian"_s},   {u"pl"_s, u"pol"_s, u"Polish"_s},
        {u"cs"_s, u"ces"_s, u"Czech"_s},     {u"sv"_s, u"swe"_s, u"Swedish"_s},    {u"ca"_s, u"cat"_s, u"Catalan"_s},
        {u"nl"_s, u"nld"_s, u"Dutch"_s},     {u"da"_s, u"dan"_s, u"Danish"_s},     {u"nb"_s, u"nor"_s, u"Norwegian"_s},
        {u"hu"_s, u"hun"_s, u"Hungarian"_s}, {u"ro"_s, u"ron"_s, u"Romanian"_s},   {u"tr"_s, u"tur"_s, u"Turkish"_s},
    };
    return all;
}

QStringList catalogueLines(const QString &locale)
{
    const QDir dir(kLocaleDir + u'/' + locale + u"/LC_MESSAGES"_s);
    QStringList lines;
    for (const QString &name : dir.entryList({u"*.mo"_s}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString &text : moTranslations(file.readAll()))
            if (readsAsProse(text))
                lines << text;
    }
    lines.removeDuplicates();
    return lines;
}

QList<Page> europeanPages(quint32 seed, const QStringList &onlyLanguages)
{
    struct Face
    {
        QString family;
        QString label;
    };
    const QList<Face> faces{{u"DejaVu Sans"_s, u"sans"_s},
                            {u"DejaVu Serif"_s, u"serif"_s},
                            {u"DejaVu Sans Mono"_s, u"mono"_s}};
    const QList<int> sizes{11, 14, 18, 24};
    QList<Page> pages;
    for (const Language &language : languages()) {
        if (!onlyLanguages.isEmpty() && !onlyLanguages.contains(language.locale))
            continue;
        const QStringList pool = catalogueLines(language.locale);
        if (pool.isEmpty())
            continue;
        // Each language draws from a generator of its own, so that running one
        // alone gives the same pages as in the whole family.
        QRandomGenerator random(seed ^ qHash(language.locale));
        for (qsizetype f = 0; f < faces.size(); ++f)
            for (qsizetype s = 0; s < sizes.size(); ++s)
                pages << drawnPage(&random, language, pool, faces.at(f).family, faces.at(f).label, sizes.at(s),
                                   (f + s) % 2 == 1);
    }
    return pages;
}

QList<Page> quarterOf(const QList<Page> &pages)
{
    // Pages come per language as 3 faces by 4 sizes.
    constexpr int kPerLanguage = 12;
    constexpr int kQuarter[] = {0, 5, 10, 3};
    QList<Page> quarter;
    for (qsizetype first = 0; first + kPerLanguage <= pages.size(); first += kPerLanguage)
        for (const int i : kQuarter)
            quarter << pages.at(first + i);
    return quarter;
}

} // namespace european_pages

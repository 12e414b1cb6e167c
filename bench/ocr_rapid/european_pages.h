#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Pages of European text people wrote: the translated messages of Debian's
// own programs (coreutils, apt, bash and more), read from their .mo catalogues
// under /usr/share/locale when the pages are made, never kept in the
// repository. Needs a QGuiApplication.
namespace european_pages {

struct Language
{
    QString locale;    // folder under /usr/share/locale, also the plugin's name for it
    QString tesseract; // tesseract's language pack
    QString name;
};

// The languages of the family, in the order the tables print them.
const QList<Language> &languages();

struct Page
{
    QString language;  // Language::locale
    QString tesseract; // Language::tesseract
    QString name;      // e.g. "de serif 14 px dark"
    QImage image;
    QStringList lines;
};

// The seed of the benchmark's pages; any other picks other messages.
constexpr quint32 kBenchmarkSeed = 20270102;

// The messages of one language's catalogues that read as a line of prose:
// no format directives, markup or line breaks, of a line's length.
QStringList catalogueLines(const QString &locale);

// Every language (or only those of `onlyLanguages` when it is not empty) in
// sans, serif and monospaced type at 11 to 24 px, dark on light and light on
// dark; a language without catalogues gives no page.
QList<Page> europeanPages(quint32 seed, const QStringList &onlyLanguages = {});

// Of each language's pages one in each face, at each size and in both looks:
// sans 11 px, serif 14 px, mono 18 px and sans 24 px.
QList<Page> quarterOf(const QList<Page> &pages);

} // namespace european_pages

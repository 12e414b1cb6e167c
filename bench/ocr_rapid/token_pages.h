#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Pages of the strings users copy out of a screen: URLs, e-mail addresses,
// paths, times, dates, versions, prices, identifiers, code, quoted and dashed
// text and list items, set among plain words. The strings are drawn from a
// seeded generator when the pages are made, so no page is fitted to a known
// reading. Needs a QGuiApplication.
namespace token_pages {

// One string a user would copy, and its kind ("URL", "path", ...). Its text
// may hold spaces (code, quoted text): it is then matched as a run of words.
struct Token
{
    QString kind;
    QString text;
};

struct Page
{
    // Font, size and look, e.g. "DejaVu Sans Mono 14 px dark".
    QString name;
    // The font and look alone, for a row per family.
    QString family;
    QImage image;
    QStringList lines;
    QList<Token> tokens;
};

// The seed of the benchmark's pages; any other draws a new set of strings.
constexpr quint32 kBenchmarkSeed = 20270101;

// The kinds in the order the tables print them.
QStringList tokenKinds();

// The pages: every font in sans, serif and monospaced type, at several sizes,
// dark on light and light on dark, each holding every kind several times.
QList<Page> tokenPages(quint32 seed);

} // namespace token_pages

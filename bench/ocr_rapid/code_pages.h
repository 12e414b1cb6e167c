#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Pages of real source code as developers capture it: consecutive lines of
// source files installed on the machine (Python's own library, Qt's and
// ZXing-C++'s headers, shell scripts), read when the pages are made and
// never copied into the repository, drawn with their indentation in
// monospaced fonts at 12 to 16 px, dark on light and light on dark. Needs a
// QGuiApplication.
namespace code_pages {

struct Page
{
    // Font, size, look and source, e.g. "DejaVu Sans Mono 14 px dark textwrap.py".
    QString name;
    QImage image;
    // The drawn lines that hold ink, with their leading spaces, in order.
    QStringList lines;
};

// The seed that picks each file's excerpt; any other picks other lines.
constexpr quint32 kBenchmarkSeed = 20270102;

// The pages; empty when none of the source files is installed.
QList<Page> codePages(quint32 seed);

// How a reading of code pages scores against its truth lines: the lines
// matched one to one in order by their text without the indentation, the
// indented lines whose reading starts with as many spaces, and the lines
// read exactly, indentation included.
struct LineScore
{
    int lines = 0;
    int indented = 0;
    int indentKept = 0;
    int exact = 0;

    void add(const LineScore &other);
};

// With `indentKnown` false (a truth without indentation, one space between
// words) the reading's leading spaces are left out of the comparison, its
// runs of spaces count as one, and no indent is counted.
LineScore scoreLines(const QStringList &truth, const QString &read, bool indentKnown);

} // namespace code_pages

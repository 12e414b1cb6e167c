#include "code_pages.h"

#include "layout_score.h"
#include "rendered_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

using kelopane::testing::PageLook;
using kelopane::testing::pixelFont;
using kelopane::testing::stackedLines;
using kelopane::testing::textPage;

namespace code_pages {

namespace {

// Lines of one excerpt, about what a screenshot of an editor or a slide holds.
constexpr int kExcerptLines = 24;
// An excerpt holds at least this many indented lines, so that it tests them.
constexpr int kMinIndented = 6;
// Wider lines are wrapped or cut on screens; an excerpt holds none.
constexpr int kMaxColumns = 80;
// Tabs are drawn as this many spaces, as editors show them by default.
constexpr int kTabColumns = 4;
// Tries at a random start before a file is given up.
constexpr int kExcerptTries = 200;
// Line spacing and margin in units of the pixel size, as code views set them.
constexpr double kLineSpacing = 1.45;
constexpr double kMargin = 1.5;
// Two lines are the same line read, one to one, when their texts without the
// indentation differ by less than this share of the longer one.
constexpr double kMatchShare = 0.5;

// Installed source files in several languages, by the path inside the root
// every command of tools/dev runs in.
QStringList sourceFiles()
{
    QStringList files;
    const QStringList python = QDir(u"/usr/lib"_s).entryList({u"python3.*"_s}, QDir::Dirs, QDir::Name);
    for (const QString &dir : python)
        for (const QString &name : {u"textwrap.py"_s, u"shlex.py"_s, u"fnmatch.py"_s, u"heapq.py"_s, u"queue.py"_s})
            files << u"/usr/lib/%1/%2"_s.arg(dir, name);
    for (const QString &name : {u"qline.h"_s, u"qmargins.h"_s, u"qpoint.h"_s})
        files << u"/usr/include/x86_64-linux-gnu/qt6/QtCore/"_s + name;
    for (const QString &name : {u"Matrix.h"_s, u"BitMatrix.h"_s, u"Quadrilateral.h"_s})
        files << u"/usr/include/ZXing/"_s + name;
    files << u"/usr/bin/ldd"_s << u"/usr/bin/gettext.sh"_s;
    files.removeIf([](const QString &path) { return !QFileInfo(path).isFile(); });
    return files;
}

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString &line : lines) {
        line.replace(u'\t', QString(kTabColumns, u' '));
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
    }
    return lines;
}

qsizetype leadingSpaces(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n) == u' ')
        ++n;
    return n;
}

bool isPrintableAscii(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// The lines less the indentation they all share: a screenshot shows no
// column left of its leftmost line, and indentation is measured from there.
QStringList dedented(const QStringList &lines)
{
    qsizetype shared = kMaxColumns;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            shared = std::min(shared, leadingSpaces(line));
    }
    QStringList out;
    for (const QString &line : lines)
        out << line.mid(shared);
    return out;
}

bool goodExcerpt(const QStringList &lines)
{
    int indented = 0;
    for (const QString &line : lines) {
        if (line.size() > kMaxColumns || !isPrintableAscii(line))
            return false;
        indented += line.startsWith(u' ') ? 1 : 0;
    }
    return indented >= kMinIndented && !lines.constFirst().isEmpty();
}

QStringList excerpt(const QStringList &lines, QRandomGenerator *random)
{
    if (lines.size() <= kExcerptLines)
        return {};
    for (int t = 0; t < kExcerptTries; ++t) {
        const qsizetype first = random->bounded(int(lines.size() - kExcerptLines));
        const QStringList window = dedented(lines.mid(first, kExcerptLines));
        if (goodExcerpt(window))
            return window;
    }
    return {};
}

struct Look
{
    QString name;
    PageLook colours;
};

Page drawnPage(const QStringList &source, const QString &family, int pixelSize, const Look &look)
{
    const QFont font = pixelFont(family, pixelSize);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : source)
        width = std::max(width, metrics.horizontalAdvance(line));
    const int margin = int(kMargin * pixelSize);
    const int spacing = int(kLineSpacing * pixelSize + 0.5);
    const QSize size(width + 2 * margin, int(source.size()) * spacing + 2 * margin);
    Page page;
    page.image = textPage(size, stackedLines(source, QPoint(margin, margin), spacing), font, look.colours);
    for (const QString &line : source) {
        if (!line.trimmed().isEmpty())
            page.lines << line;
    }
    page.name = u"%1 %2 px %3"_s.arg(family).arg(pixelSize).arg(look.name);
    return page;
}

// How much alike two lines are without their indentation, 0 to 1.
double likeness(const QString &truth, const QString &read)
{
    const QString a = truth.trimmed();
    const QString b = read.trimmed();
    const qsizetype longer = std::max(a.size(), b.size());
    return longer == 0 ? 1.0 : 1.0 - double(textEdits(a, b)) / double(longer);
}

// Truth and read lines matched one to one in order, the most alike overall.
QList<std::pair<qsizetype, qsizetype>> matchedLines(const QStringList &truth, const QStringList &read)
{
    const qsizetype n = truth.size();
    const qsizetype m = read.size();
    std::vector<std::vector<double>> best(n + 1, std::vector<double>(m + 1, 0.0));
    std::vector<std::vector<double>> like(n, std::vector<double>(m, 0.0));
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            like[i - 1][j - 1] = likeness(truth.at(i - 1), read.at(j - 1));
            const double pair = like[i - 1][j - 1] > kMatchShare ? like[i - 1][j - 1] : 0.0;
            best[i][j] = std::max({best[i - 1][j], best[i][j - 1], best[i - 1][j - 1] + pair});
        }
    }
    QList<std::pair<qsizetype, qsizetype>> pairs;
    for (qsizetype i = n, j = m; i > 0 && j > 0;) {
        const double pair = like[i - 1][j - 1] > kMatchShare ? like[i - 1][j - 1] : 0.0;
        if (pair > 0.0 && best[i][j] == best[i - 1][j - 1] + pair) {
            pairs.prepend({i - 1, j - 1});
            --i;
            --j;
        } else if (best[i][j] == best[i - 1][j]) {
            --i;
        } else {
            --j;
        }
    }
    return pairs;
}

} // namespace

void LineScore::add(const LineScore &other)
{
    lines += other.lines;
    indented += other.indented;
    indentKept += other.indentKept;
    exact += other.exact;
}

LineScore scoreLines(const QStringList &truth, const QString &read, bool indentKnown)
{
    QStringList readLines = read.split(u'\n');
    for (QString &line : readLines) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (!indentKnown)
            line = line.simplified();
    }
    readLines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    LineScore score;
    score.lines = int(truth.size());
    for (const QString &line : truth)
        score.indented += indentKnown && leadingSpaces(line) > 0 ? 1 : 0;
    for (const auto &[t, r] : matchedLines(truth, readLines)) {
        const QString &expected = truth.at(t);
        const QString &got = readLines.at(r);
        score.exact += got == expected ? 1 : 0;
        if (indentKnown && leadingSpaces(expected) > 0 && leadingSpaces(expected) == leadingSpaces(got))
            ++score.indentKept;
    }
    return score;
}

QList<Page> codePages(quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QStringList> excerpts;
    QStringList names;
    for (const QString &path : sourceFiles()) {
        const QStringList lines = excerpt(fileLines(path), &random);
        if (!lines.isEmpty()) {
            excerpts << lines;
            names << QFileInfo(path).fileName();
        }
    }
    if (excerpts.isEmpty())
        return {};
    const QList<Look> looks{{u"light"_s, {QColor(0xfb, 0xfb, 0xf8), QColor(0x20, 0x22, 0x28)}},
                            {u"dark"_s, {QColor(0x28, 0x2c, 0x34), QColor(0xab, 0xb2, 0xbf)}},
                            {u"sepia"_s, {QColor(0xf4, 0xec, 0xd8), QColor(0x5b, 0x46, 0x36)}}};
    const QStringList families{u"DejaVu Sans Mono"_s, u"WenQuanYi Micro Hei Mono"_s};
    const QList<int> sizes{12, 14, 16};
    QList<Page> pages;
    qsizetype next = 0;
    for (const QString &family : families) {
        for (int size : sizes) {
            for (const Look &look : looks) {
                const qsizetype at = next++ % excerpts.size();
                pages << drawnPage(excerpts.at(at), family, size, look);
                pages.last().name += u' ' + names.at(at);
            }
        }
    }
    return pages;
}

} // namespace code_pages

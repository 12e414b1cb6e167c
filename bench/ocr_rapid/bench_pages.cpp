// Saves every page the OCR tests and benchmarks draw as a PNG file, so that
// two builds can read the very same pages through kelo-pane-host and their
// outputs be compared byte for byte; beside each token page, code page and
// page of European messages its drawn lines, so that a reading can be scored
// outside the benchmark.

#include "code_pages.h"
#include "document_pages.h"
#include "european_pages.h"
#include "layout_pages.h"
#include "page_families.h"
#include "rendered_page.h"
#include "token_pages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString fileName(const QString &group, const QString &name)
{
    static const QRegularExpression unsafe(u"[^A-Za-z0-9_.-]+"_s);
    return (group + u'-' + name).replace(unsafe, u"_"_s) + u".png"_s;
}

QString pagePath(const QDir &dir, const QString &group, const QString &name, int count)
{
    return dir.filePath(u"%1-"_s.arg(count, 3, 10, QChar(u'0')) + fileName(group, name));
}

bool saveText(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write((lines.join(u'\n') + u'\n').toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

// The lines as drawn in NAME.truth, the strings to copy in NAME.tokens, one
// "kind<TAB>text" a line.
bool saveTruth(const QString &imagePath, const token_pages::Page &page)
{
    QStringList tokens;
    for (const token_pages::Token &token : page.tokens)
        tokens.append(token.kind + u'\t' + token.text);
    const QString stem = imagePath.chopped(4);
    return saveText(stem + u".truth"_s, page.lines) && saveText(stem + u".tokens"_s, tokens);
}

bool save(const QDir &dir, const QString &group, const QString &name, const QImage &image, int *count)
{
    const QString path = pagePath(dir, group, name, *count);
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    ++*count;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench-ocr-pages DIR\n");
        return 2;
    }
    const QDir dir(args.at(1));
    if (!QDir().mkpath(dir.path()))
        return 1;
    int count = 0;
    bool ok = true;
    for (const page_families::Page &page : page_families::testPages() + page_families::benchmarkPages()) {
        for (int turns = 0; turns < 4 && ok; ++turns)
            ok = save(dir, page.family, u"%1-%2"_s.arg(page.name).arg(90 * turns),
                      kelopane::testing::turnedPage(page.image, turns), &count);
    }
    for (const layout_pages::LayoutPage &page : layout_pages::layoutPages() + layout_pages::documentPages()
                                                     + layout_pages::askewDocumentPages())
        ok = ok && save(dir, u"layout"_s, page.family, page.image, &count);
    for (const token_pages::Page &page : token_pages::tokenPages(token_pages::kBenchmarkSeed)) {
        ok = ok && saveTruth(pagePath(dir, u"tokens"_s, page.name, count), page)
            && save(dir, u"tokens"_s, page.name, page.image, &count);
    }
    for (const code_pages::Page &page : code_pages::codePages(code_pages::kBenchmarkSeed)) {
        ok = ok && saveText(pagePath(dir, u"code"_s, page.name, count).chopped(4) + u".truth"_s, page.lines)
            && save(dir, u"code"_s, page.name, page.image, &count);
    }
    for (const european_pages::Page &page : european_pages::europeanPages(european_pages::kBenchmarkSeed)) {
        ok = ok && saveText(pagePath(dir, u"european"_s, page.name, count).chopped(4) + u".truth"_s, page.lines)
            && save(dir, u"european"_s, page.name, page.image, &count);
    }
    std::printf("%d pages written to %s\n", count, qPrintable(dir.path()));
    return ok ? 0 : 1;
}

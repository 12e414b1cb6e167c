// Saves every page the OCR tests and benchmarks draw as a PNG file, so that
// two builds can read the very same pages through kelo-pane-host and their
// outputs be compared byte for byte.

#include "document_pages.h"
#include "layout_pages.h"
#include "page_families.h"
#include "rendered_page.h"
#include "token_pages.h"

#include <QDir>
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

bool save(const QDir &dir, const QString &group, const QString &name, const QImage &image, int *count)
{
    const QString path = dir.filePath(u"%1-"_s.arg(*count, 3, 10, QChar(u'0')) + fileName(group, name));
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
    for (const token_pages::Page &page : token_pages::tokenPages(token_pages::kBenchmarkSeed))
        ok = ok && save(dir, u"tokens"_s, page.name, page.image, &count);
    std::printf("%d pages written to %s\n", count, qPrintable(dir.path()));
    return ok ? 0 : 1;
}

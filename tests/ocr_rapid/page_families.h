#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Pages of the kinds users hand a screen-capture tool, each with the text it
// holds. The OCR tests and the quality benchmark read
// the same pages. Needs a QGuiApplication.
namespace page_families {

struct Page
{
    QString family;
    QString name;
    QImage image;
    // The page's lines row by row.
    QStringList lines;
    // The same text read column by column, for pages with columns: the order
    // the plugin reads side by side columns in.
    QStringList columnOrder;
};

// Deterministic lines of English words, digits and punctuation, about
// `characters` long each.
QStringList sampleLines(int count, int characters, quint32 seed);

// Small pages for the tests: each family with a few lines.
QList<Page> testPages();

// The benchmark's pages: larger and more of each.
QList<Page> benchmarkPages();

} // namespace page_families

#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Pages of the kinds users hand a screen-capture tool, drawn with QPainter,
// each with the text it holds. The OCR tests and the quality benchmark read
// the same pages. Needs a QGuiApplication.
namespace page_families {

struct Page
{
    QString family;
    QString name;
    QImage image;
    // The page's lines in reading order, row by row.
    QStringList lines;
    // The same text read column by column, for pages with columns.
    QStringList columnOrder;
};

// Deterministic lines of English words, digits and punctuation, about
// `characters` long each.
QStringList sampleLines(int count, int characters, quint32 seed);

// Lines drawn left-aligned from (left, top) with baselines pitch apart, the
// whole page turned by angle degrees (clockwise) about its centre.
QImage drawLines(const QSize &size, const QStringList &lines, const QFont &font, int left, int top, int pitch,
                 double angle = 0.0);

QFont font(const QString &family, int pixelSize);

// Small pages for the tests: each family with a few lines.
QList<Page> testPages();

// The benchmark's pages: larger and more of each.
QList<Page> benchmarkPages();

} // namespace page_families

#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Rendered pages of the layouts a screenshot shows: long lines, columns (also
// of small type on a 4K screen), sidebars, panes, tables and forms, each with
// its text in reading order.
namespace layout_pages {

struct LayoutPage
{
    QString family;
    QImage image;
    // One entry per line as it is read; side by side blocks are read one
    // after the other, table and form rows across.
    QStringList lines;
};

// One page per family. Needs a QGuiApplication.
QList<LayoutPage> layoutPages();

} // namespace layout_pages

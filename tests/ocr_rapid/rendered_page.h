#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

namespace kelopane::testing {

// One run of text; `at` is the top-left corner of its line box.
struct PageText
{
    QString text;
    QPoint at;
};

// A white RGB page with the texts drawn in black with the given font family
// and pixel size. Needs a QGuiApplication.
QImage renderTextPage(int width, int height, const QList<PageText> &texts, const QString &family = "DejaVu Sans",
                      int pixelSize = 32);

// The texts as lines down the page, `spacing` pixels from one top edge to the next.
QList<PageText> stackedLines(const QStringList &lines, QPoint first, int spacing);

} // namespace kelopane::testing

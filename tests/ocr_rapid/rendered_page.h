#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// The one text renderer of the OCR tests and benchmarks: every page they read
// is drawn here with QPainter. Needs a QGuiApplication.
namespace kelopane::testing {

// One run of text; `at` is the top-left corner of its line box, and the
// baseline lies the font's ascent below it. Text is drawn from its baseline,
// never clipped to the line box, so no descender loses its lowest row.
struct PageText
{
    QString text;
    QPoint at;
};

struct PageLook
{
    QColor paper = Qt::white;
    QColor ink = Qt::black;
    QImage::Format format = QImage::Format_RGB32;
};

QFont pixelFont(const QString &family, int pixelSize);

QImage blankPage(const QSize &size, const PageLook &look);

// Draws the texts in the font and ink, turned by `angle` degrees (clockwise)
// about the page's centre.
void drawTexts(QImage *page, const QList<PageText> &texts, const QFont &font, const QColor &ink, double angle = 0.0);

// The page turned clockwise by `quarterTurns` times 90 degrees, painted onto a
// canvas of the turned size, as a scan fed in sideways or upside down.
QImage turnedPage(const QImage &page, int quarterTurns);

// A page of the look's paper with the texts in its ink.
QImage textPage(const QSize &size, const QList<PageText> &texts, const QFont &font, const PageLook &look = {});

// The texts as lines down the page, `spacing` pixels from one top edge to the next.
QList<PageText> stackedLines(const QStringList &lines, QPoint first, int spacing);

// The text placed so that its baseline starts at `baseline`, for placing ink
// from the font's bounding rectangles.
PageText onBaseline(const QString &text, QPoint baseline, const QFont &font);

struct InkedLine
{
    QString text;
    QRect ink;
};

// Text the way a screenshot shows it: dark glyphs on a light background.
struct ScreenPage
{
    QImage image;
    QList<InkedLine> lines;
};

// Lines down the page from `first`, `spacing` apart, each with the rectangle its ink covers.
ScreenPage screenPage(const QSize &size, const QStringList &lines, const QFont &font, QPoint first, int spacing);

// One line cropped with a small margin, like a detection rectangle.
QImage screenLine(const QString &text, const QFont &font, int margin = 6);

} // namespace kelopane::testing

#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QStringList>

// Text drawn the way a screenshot shows it: dark glyphs on a light background.
namespace rendered_text {

struct Line
{
    QString text;
    QRect ink;
};

struct Page
{
    QImage image;
    QList<Line> lines;
};

inline QFont font(const QString &family, int pixelSize)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    return f;
}

// Lines one below the other, starting at (left, top), baselines `pitch` apart.
inline Page page(const QSize &size, const QStringList &lines, const QFont &font, int left, int top, int pitch)
{
    Page result;
    result.image = QImage(size, QImage::Format_ARGB32);
    result.image.fill(QColor(0xf5, 0xf5, 0xf2));
    QPainter painter(&result.image);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x20, 0x28));
    const QFontMetrics metrics(font);
    int baseline = top + metrics.ascent();
    for (const QString &text : lines) {
        painter.drawText(left, baseline, text);
        result.lines.append({text, metrics.tightBoundingRect(text).translated(left, baseline)});
        baseline += pitch;
    }
    return result;
}

// One line cropped with a small margin, like a detection rectangle.
inline QImage line(const QString &text, const QFont &font, int margin = 6)
{
    const QFontMetrics metrics(font);
    const QRect ink = metrics.tightBoundingRect(text);
    Page p = page(QSize(ink.width() + 2 * margin, ink.height() + 2 * margin), {text}, font,
                  margin - ink.left(), margin - (metrics.ascent() + ink.top()), 0);
    return p.image;
}

} // namespace rendered_text

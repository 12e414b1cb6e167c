/*
 * Paints the pages and lines of text that the OCR tests read, with QPainter on a QImage. blankPage
 * gives the paper, drawTexts puts ink on it, and textPage joins the two for screenPage and
 * screenLine. Positions travel as line-box corners in PageText, and the font's ascent converts
 * between those and baselines, so placing and drawing must use the same font.
 */
#include "rendered_page.h"

#include <QFontMetrics>
#include <QPainter>

namespace kelopane::testing {

namespace {

const PageLook kScreenLook{QColor(0xf5, 0xf5, 0xf2), QColor(0x20, 0x20, 0x28), QImage::Format_ARGB32};

} // namespace

QFont pixelFont(const QString &family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

QImage blankPage(const QSize &size, const PageLook &look)
{
    QImage page(size, look.format);
    page.fill(look.paper);
    return page;
}

void drawTexts(QImage *page, const QList<PageText> &texts, const QFont &font, const QColor &ink, double angle)
{
    QPainter painter(page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (angle != 0.0) {
        // Transforms reach a point in the reverse order of these calls: the centre moves to the
        // origin, the page turns, and the centre moves back.
        painter.translate(page->width() / 2.0, page->height() / 2.0);
        painter.rotate(angle);
        painter.translate(-page->width() / 2.0, -page->height() / 2.0);
    }
    painter.setFont(font);
    painter.setPen(ink);
    const int ascent = QFontMetrics(font).ascent();
    for (const PageText &t : texts)
        painter.drawText(t.at.x(), t.at.y() + ascent, t.text);
}

QImage turnedPage(const QImage &page, int quarterTurns)
{
    // The remainder of a negative number is negative in C++, so 4 is added: -1 turns become 3, and
    // 5 become 1.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    const QSize size = turns % 2 ? page.size().transposed() : page.size();
    QImage turned(size, page.format());
    QPainter painter(&turned);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(90.0 * turns);
    painter.translate(-page.width() / 2.0, -page.height() / 2.0);
    painter.drawImage(0, 0, page);
    return turned;
}

QImage textPage(const QSize &size, const QList<PageText> &texts, const QFont &font, const PageLook &look)
{
    QImage page = blankPage(size, look);
    drawTexts(&page, texts, font, look.ink);
    return page;
}

QList<PageText> stackedLines(const QStringList &lines, QPoint first, int spacing)
{
    QList<PageText> texts;
    for (int i = 0; i < lines.size(); ++i)
        texts.append({lines.at(i), first + QPoint(0, i * spacing)});
    return texts;
}

PageText onBaseline(const QString &text, QPoint baseline, const QFont &font)
{
    return {text, baseline - QPoint(0, QFontMetrics(font).ascent())};
}

ScreenPage screenPage(const QSize &size, const QStringList &lines, const QFont &font, QPoint first, int spacing)
{
    const QList<PageText> texts = stackedLines(lines, first, spacing);
    ScreenPage page{textPage(size, texts, font, kScreenLook), {}};
    const QFontMetrics metrics(font);
    // tightBoundingRect measures from the baseline origin, so the ascent is added to the line-box
    // corner first. With at.y 10, ascent 30 and an ink top of -24, the ink starts at row 16.
    for (const PageText &t : texts)
        page.lines.append({t.text, metrics.tightBoundingRect(t.text).translated(t.at + QPoint(0, metrics.ascent()))});
    return page;
}

QImage screenLine(const QString &text, const QFont &font, int margin)
{
    const QRect ink = QFontMetrics(font).tightBoundingRect(text);
    const QSize size(ink.width() + 2 * margin, ink.height() + 2 * margin);
    // If the ink starts at (1, -24) from the baseline origin and the margin is 6, the baseline
    // starts at (5, 30) and the ink at (6, 6).
    return textPage(size, {onBaseline(text, QPoint(margin, margin) - ink.topLeft(), font)}, font, kScreenLook);
}

} // namespace kelopane::testing

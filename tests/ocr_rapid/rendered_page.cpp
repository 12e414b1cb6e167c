#include "rendered_page.h"

#include <QFont>
#include <QPainter>

namespace kelopane::testing {

QImage renderTextPage(int width, int height, const QList<PageText> &texts, const QString &family, int pixelSize)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(family);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int lineHeight = painter.fontMetrics().height();
    for (const PageText &t : texts)
        painter.drawText(QRect(t.at, QSize(width - t.at.x(), lineHeight)), Qt::AlignLeft | Qt::AlignTop, t.text);
    return page;
}

QList<PageText> stackedLines(const QStringList &lines, QPoint first, int spacing)
{
    QList<PageText> texts;
    for (int i = 0; i < lines.size(); ++i)
        texts.append({lines.at(i), first + QPoint(0, i * spacing)});
    return texts;
}

} // namespace kelopane::testing

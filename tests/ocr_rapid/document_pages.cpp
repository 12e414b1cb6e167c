#include "document_pages.h"
#include "rendered_page.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

using kelopane::testing::pixelFont;

namespace layout_pages {

namespace {

// Paper, in pixels, that a speck leaves between itself and the print.
constexpr int kSpeckClearance = 20;

const QStringList &proseWords()
{
    static const QStringList words =
        u"networks of the fifth generation serve a wide range of services and adopt an architecture "
        "in which functions talk to each other over web protocols while operators move from hardware "
        "to software and every function offers its interfaces to the others through a common bus so "
        "that new services can be added without changing the rest of the system which brings new "
        "questions about security because each message crosses many hands before it arrives"_s
            .split(u' ');
    return words;
}

// Words of prose from `*next` on, broken into lines no wider than `width`.
QStringList wrapped(int count, int width, const QFontMetrics &metrics, int *next)
{
    const QStringList &words = proseWords();
    QStringList lines;
    while (lines.size() < count) {
        QString line = words.at((*next)++ % words.size());
        for (;;) {
            const QString longer = line + u' ' + words.at(*next % words.size());
            if (metrics.horizontalAdvance(longer) > width)
                break;
            line = longer;
            ++*next;
        }
        lines << line;
    }
    if (!lines.isEmpty())
        lines.first()[0] = lines.first().at(0).toUpper();
    return lines;
}

// Draws text lines set in `font` with the words spread to fill `width`, the
// last line of a paragraph left as it is.
class Typesetter
{
public:
    Typesetter(QImage *page, const QFont &font) : painter(page), metrics(font), body(font)
    {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(Qt::black);
    }

    void justified(const QStringList &lines, int left, int top, int width, int pitch)
    {
        for (int i = 0; i < lines.size(); ++i) {
            const int baseline = top + i * pitch + metrics.ascent();
            if (i + 1 == lines.size()) {
                painter.drawText(left, baseline, lines.at(i));
                continue;
            }
            const QStringList words = lines.at(i).split(u' ');
            int inked = 0;
            for (const QString &word : words)
                inked += metrics.horizontalAdvance(word);
            const double gap = words.size() > 1 ? double(width - inked) / (words.size() - 1) : 0.0;
            double x = left;
            for (const QString &word : words) {
                painter.drawText(QPointF(x, baseline), word);
                x += metrics.horizontalAdvance(word) + gap;
            }
        }
    }

    void text(const QString &line, int left, int top, const QFont &font)
    {
        painter.setFont(font);
        painter.drawText(left, top + QFontMetrics(font).ascent(), line);
        painter.setFont(body);
    }

    QPainter painter;
    QFontMetrics metrics;
    QFont body;
};

QFont serif(int pixelSize, bool bold = false)
{
    QFont font = pixelFont(u"DejaVu Serif"_s, pixelSize);
    font.setBold(bold);
    return font;
}

// A figure drawn as a framed chart: bars and a curve, no text.
void drawFigure(QPainter *painter, const QRect &rect)
{
    painter->save();
    painter->setPen(QPen(Qt::black, 2));
    painter->drawRect(rect);
    const int bars = 7;
    const int step = rect.width() / (bars + 1);
    for (int i = 0; i < bars; ++i) {
        const int height = rect.height() * (2 + (i * 5) % 7) / 10;
        painter->fillRect(rect.left() + step / 2 + i * step, rect.bottom() - height, step / 2, height, Qt::gray);
    }
    painter->restore();
}

// A two-column paper page at the size of a screenshot of a PDF page: a title
// across both columns, justified 12-pixel text, section headings, and a
// figure with its caption at the top of the right column.
LayoutPage paper()
{
    const QSize size(1100, 1420);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QFont body = serif(12);
    const QFont title = serif(26);
    const QFont heading = serif(13, true);
    Typesetter set(&image, body);
    const int margin = 70;
    const int gutter = 26;
    const int width = (size.width() - 2 * margin - gutter) / 2;
    const int pitch = 16;
    const QString titleText = u"Security of Web Protocols in Service Based Networks"_s;
    set.text(titleText, (size.width() - QFontMetrics(title).horizontalAdvance(titleText)) / 2, 60, title);
    int next = 0;
    QStringList lines{titleText};

    // Left column: a heading and two paragraphs; right column: a figure,
    // its caption, a heading and one paragraph.
    const int top = 140;
    const int second = margin + width + gutter;
    int y = top;
    const auto section = [&](const QString &name, int left, int count) {
        set.text(name, left, y, heading);
        lines << name;
        y += pitch + 8;
        const QStringList first = wrapped(count, width, set.metrics, &next);
        set.justified(first, left, y, width, pitch);
        lines << first;
        y += first.size() * pitch + 10;
    };
    section(u"I. Introduction"_s, margin, 34);
    section(u"II. Architecture"_s, margin, 30);
    y = top;
    drawFigure(&set.painter, QRect(second, y, width, 300));
    y += 312;
    const QString caption = u"Fig. 1. Functions of the core network and their interfaces."_s;
    set.text(caption, second, y, body);
    lines << caption;
    y += pitch + 14;
    section(u"III. Protocol Features"_s, second, 44);
    return {u"two-column paper"_s, image, lines};
}

bool blankAround(const QImage &page, const QRect &rect)
{
    const QRect area = rect.adjusted(-kSpeckClearance, -kSpeckClearance, kSpeckClearance, kSpeckClearance)
                           .intersected(page.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(row[x]) < 128)
                return false;
        }
    }
    return true;
}

// Turns the page to black and white at mid grey and sprinkles the paper
// around the print with the specks of a scanner's glass: in the margins, the
// gutters and the open paper beside short lines.
void binarise(QImage *page, int specks)
{
    QRandomGenerator random(21);
    for (int y = 0; y < page->height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(page->scanLine(y));
        for (int x = 0; x < page->width(); ++x)
            row[x] = qGray(row[x]) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    QList<QRect> placed;
    while (placed.size() < specks) {
        const int side = 2 + int(random.bounded(4));
        const QRect speck(int(random.bounded(page->width())), int(random.bounded(page->height())), side, side);
        if (blankAround(*page, speck))
            placed.append(speck);
    }
    QPainter painter(page);
    for (const QRect &speck : std::as_const(placed))
        painter.fillRect(speck, Qt::black);
}

// A photo as a scan shows it after thresholding: a dithered dark area.
void drawPhoto(QPainter *painter, const QRect &rect)
{
    QRandomGenerator random(7);
    painter->fillRect(rect, Qt::white);
    for (int y = rect.top(); y <= rect.bottom(); y += 2) {
        for (int x = rect.left(); x <= rect.right(); x += 2) {
            const double shade = 0.3 + 0.5 * double(x - rect.left()) / rect.width();
            if (random.generateDouble() > shade)
                painter->fillRect(x, y, 2, 2, Qt::black);
        }
    }
}

// An open magazine scanned at 300 dpi and reduced: two pages of two
// columns each. The first column opens with a drop cap, the second wraps
// around a photo, and a headline runs across both columns of the right page.
LayoutPage magazineSpread()
{
    const QSize size(2400, 1560);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QFont body = serif(24);
    Typesetter set(&image, body);
    const int pitch = 33;
    const int margin = 110;
    const int gutter = 50;
    const int pageWidth = size.width() / 2;
    const int width = (pageWidth - 2 * margin - gutter) / 2;
    const int top = 120;
    const int rows = 40;
    int next = 0;
    QStringList lines;

    // Column 1: a drop cap three lines high beside the first three lines.
    const QFont capFont = serif(3 * pitch, true);
    const int capWidth = QFontMetrics(capFont).horizontalAdvance(u'T') + 12;
    set.text(u"T"_s, margin, top - 16, capFont);
    QStringList firstLines = wrapped(3, width - capWidth, set.metrics, &next);
    firstLines.first() = u"he "_s + firstLines.first();
    set.justified(firstLines, margin + capWidth, top, width - capWidth, pitch);
    const QStringList restOfFirst = wrapped(rows - 3, width, set.metrics, &next);
    set.justified(restOfFirst, margin, top + 3 * pitch, width, pitch);
    firstLines.first() = u"T"_s + firstLines.first();
    lines << firstLines << restOfFirst;

    // Column 2 narrows beside a photo for twelve of its rows.
    const int second = margin + width + gutter;
    const int photoWidth = width / 2;
    const QStringList above = wrapped(10, width, set.metrics, &next);
    const QStringList beside = wrapped(12, width - photoWidth - 24, set.metrics, &next);
    const QStringList below = wrapped(rows - 22, width, set.metrics, &next);
    set.justified(above, second, top, width, pitch);
    drawPhoto(&set.painter, QRect(second + width - photoWidth, top + 10 * pitch, photoWidth, 12 * pitch - 10));
    set.justified(beside, second, top + 10 * pitch, width - photoWidth - 24, pitch);
    set.justified(below, second, top + 22 * pitch, width, pitch);
    lines << above << beside << below;

    // The right page: a headline across both columns, then the columns.
    const QFont headline = serif(64, true);
    const QString headlineText = u"Signals Across the Core"_s;
    set.text(headlineText, pageWidth + margin, top, headline);
    lines << headlineText;
    const int columnsTop = top + 130;
    const int columnRows = rows - 4;
    for (int column = 0; column < 2; ++column) {
        const QStringList text = wrapped(columnRows, width, set.metrics, &next);
        set.justified(text, pageWidth + margin + column * (width + gutter), columnsTop, width, pitch);
        lines << text;
    }
    set.painter.end();
    binarise(&image, 400);
    return {u"magazine spread"_s, image, lines};
}

// A photo of a harbour in shades of grey, which thresholding turns into large
// dark and light shapes: a sky lightening towards the horizon, a dark shore,
// a sun and a hull on the water.
void drawScene(QPainter *painter, const QRect &rect)
{
    painter->save();
    QLinearGradient sky(rect.topLeft(), rect.bottomLeft());
    sky.setColorAt(0.0, QColor(90, 90, 90));
    sky.setColorAt(1.0, QColor(230, 230, 230));
    painter->fillRect(rect, sky);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(40, 40, 40));
    const int shore = rect.top() + rect.height() * 2 / 3;
    painter->drawPolygon(QPolygon{QPoint(rect.left(), shore - rect.height() / 5), QPoint(rect.left() + rect.width() / 3, shore),
                                  QPoint(rect.right(), shore - rect.height() / 10), rect.bottomRight(),
                                  rect.bottomLeft()});
    painter->setBrush(QColor(250, 250, 250));
    painter->drawEllipse(QPoint(rect.left() + rect.width() * 3 / 4, rect.top() + rect.height() / 4), rect.height() / 8,
                         rect.height() / 8);
    painter->setBrush(QColor(20, 20, 20));
    painter->drawChord(QRect(rect.left() + rect.width() / 3, shore - rect.height() / 12, rect.width() / 4,
                             rect.height() / 6),
                       180 * 16, 180 * 16);
    painter->restore();
}

// A magazine page scanned at 300 dpi and reduced: a headline across two
// justified columns that both narrow around a photo in the middle of the page,
// with the photo's caption centred under it, between the narrowed columns.
// The caption is read after the left column, where the photo stands.
LayoutPage magazinePage()
{
    const QSize size(1600, 2070);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QFont body = serif(22);
    Typesetter set(&image, body);
    const int pitch = 30;
    const int margin = 100;
    const int gutter = 50;
    const int width = (size.width() - 2 * margin - gutter) / 2;
    const int second = margin + width + gutter;
    // The photo takes this much of each column, and leaves this much paper beside it.
    const int photoReach = 260;
    const int photoClearance = 24;
    const int narrow = width - photoReach - photoClearance;
    const int rowsAbove = 18;
    const int rowsBeside = 16;
    const int rowsBelow = 20;
    int next = 0;

    const QString headlineText = u"Field Notes from the Northern Coast"_s;
    const QFont headline = serif(56, true);
    set.text(headlineText, margin, 90, headline);
    QStringList lines{headlineText};

    const int top = 230;
    const int besideTop = top + rowsAbove * pitch;
    const int belowTop = besideTop + rowsBeside * pitch;
    const QRect photo(margin + width - photoReach, besideTop + 6, 2 * photoReach + gutter, 11 * pitch);
    drawScene(&set.painter, photo);
    QStringList columns[2];
    for (int column = 0; column < 2; ++column) {
        const int left = column == 0 ? margin : second;
        const QStringList above = wrapped(rowsAbove, width, set.metrics, &next);
        const QStringList beside = wrapped(rowsBeside, narrow, set.metrics, &next);
        const QStringList below = wrapped(rowsBelow, width, set.metrics, &next);
        set.justified(above, left, top, width, pitch);
        set.justified(beside, column == 0 ? left : left + width - narrow, besideTop, narrow, pitch);
        set.justified(below, left, belowTop, width, pitch);
        columns[column] << above << beside << below;
    }
    const QFont captionFont = serif(20);
    const QStringList caption{u"Nets dry on the harbour wall at first light,"_s,
                              u"a day before the autumn storms arrive."_s};
    const QFontMetrics captionMetrics(captionFont);
    for (int i = 0; i < caption.size(); ++i) {
        const int left = photo.center().x() - captionMetrics.horizontalAdvance(caption.at(i)) / 2;
        set.text(caption.at(i), left, photo.bottom() + 18 + i * (pitch - 2), captionFont);
    }
    lines << columns[0] << caption << columns[1];
    set.painter.end();
    binarise(&image, 400);
    return {u"magazine page"_s, image, lines};
}

// Grey levels in [0, 1] of fractal value noise over a w x h area: random
// lattices every `cell` pixels down to 4, each half as strong as the last,
// bilinearly interpolated, so the photo has grain at every scale.
QList<double> fractalNoise(int w, int h, int cell, QRandomGenerator *random)
{
    QList<double> grey(qsizetype(w) * h, 0.0);
    double weight = 0.5;
    double total = 0.0;
    for (int step = cell; step >= 4; step /= 2, weight /= 2) {
        const int lw = w / step + 2;
        const int lh = h / step + 2;
        QList<double> lattice(qsizetype(lw) * lh);
        for (double &v : lattice)
            v = random->generateDouble();
        for (int y = 0; y < h; ++y) {
            const int gy = y / step;
            const double fy = double(y % step) / step;
            for (int x = 0; x < w; ++x) {
                const int gx = x / step;
                const double fx = double(x % step) / step;
                const auto at = [&](int i, int j) { return lattice.at(qsizetype(j) * lw + i); };
                const double top = at(gx, gy) * (1 - fx) + at(gx + 1, gy) * fx;
                const double bottom = at(gx, gy + 1) * (1 - fx) + at(gx + 1, gy + 1) * fx;
                grey[qsizetype(y) * w + x] += weight * (top * (1 - fy) + bottom * fy);
            }
        }
        total += weight;
    }
    for (double &v : grey)
        v /= total;
    return grey;
}

// A photo as a bilevel scan shows it: a grey landscape (a light, cloudy sky
// over dark hills with a ragged ridge, grain throughout) dithered to black
// and white by error diffusion, so its texture is noise of every size rather
// than flat areas.
void drawTexturedPhoto(QImage *page, const QRect &rect)
{
    QRandomGenerator random(11);
    const int w = rect.width();
    const int h = rect.height();
    const QList<double> noise = fractalNoise(w, h, 64, &random);
    QList<double> grey(qsizetype(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double n = noise.at(qsizetype(y) * w + x);
            const double ridge = h * (0.45 + 0.3 * (noise.at(x) - 0.5));
            const double scene = y < ridge ? 0.92 - 0.35 * double(y) / h - 0.3 * n : 0.15 + 0.5 * n;
            grey[qsizetype(y) * w + x] = scene + 0.12 * (random.generateDouble() - 0.5);
        }
    }
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(page->scanLine(rect.top() + y));
        for (int x = 0; x < w; ++x) {
            const double old = grey.at(qsizetype(y) * w + x);
            const double shade = old < 0.5 ? 0.0 : 1.0;
            row[rect.left() + x] = shade > 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            const double error = old - shade;
            const auto spread = [&](int dx, int dy, double share) {
                if (x + dx >= 0 && x + dx < w && y + dy < h)
                    grey[qsizetype(y + dy) * w + x + dx] += error * share;
            };
            spread(1, 0, 7.0 / 16);
            spread(-1, 1, 3.0 / 16);
            spread(0, 1, 5.0 / 16);
            spread(1, 1, 1.0 / 16);
        }
    }
}

// A magazine page scanned at 300 dpi to black and white, at full size: a
// spaced-out heading over two justified columns; in the middle a photo
// stands over the gutter and both columns narrow around it, their lines
// there set ragged towards it, and six short centred lines of caption stand
// under it in the gap between the narrowed columns. Each column is read top
// to bottom past the photo, the caption after the left one.
LayoutPage magazineScan()
{
    const QSize size(2560, 3300);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QFont body = serif(40);
    Typesetter set(&image, body);
    const int pitch = 50;
    const int margin = 190;
    const int gutter = 70;
    const int width = (size.width() - 2 * margin - gutter) / 2;
    const int second = margin + width + gutter;
    // The photo takes this much of each column, and leaves this much paper beside it.
    const int photoReach = 400;
    const int photoClearance = 40;
    const int narrow = width - photoReach - photoClearance;
    const int rowsAbove = 16;
    const int rowsBeside = 20;
    const int rowsBelow = 18;
    int next = 40;

    const QString headingText = u"THE SALT ROAD"_s;
    QFont heading = serif(96, true);
    heading.setLetterSpacing(QFont::AbsoluteSpacing, 36);
    set.text(headingText, (size.width() - QFontMetrics(heading).horizontalAdvance(headingText)) / 2, 190, heading);
    QStringList lines{headingText};

    const int top = 420;
    const int besideTop = top + rowsAbove * pitch;
    const int belowTop = besideTop + rowsBeside * pitch;
    const QRect photo(margin + width - photoReach, besideTop + 8, 2 * photoReach + gutter, 13 * pitch - 16);
    drawTexturedPhoto(&image, photo);
    QStringList columns[2];
    for (int column = 0; column < 2; ++column) {
        const int left = column == 0 ? margin : second;
        const QStringList above = wrapped(rowsAbove, width, set.metrics, &next);
        const QStringList beside = wrapped(rowsBeside, narrow, set.metrics, &next);
        const QStringList below = wrapped(rowsBelow, width, set.metrics, &next);
        set.justified(above, left, top, width, pitch);
        for (int i = 0; i < beside.size(); ++i) {
            const int flush = column == 0 ? left : left + width - set.metrics.horizontalAdvance(beside.at(i));
            set.text(beside.at(i), flush, besideTop + i * pitch, body);
        }
        set.justified(below, left, belowTop, width, pitch);
        columns[column] << above << beside << below;
    }
    QFont captionFont = serif(34);
    captionFont.setItalic(true);
    const QStringList caption{u"Salt pans at the edge of the bay,"_s, u"where the road turns north"_s,
                              u"towards the old ferry landing."_s, u"The pans were worked by hand"_s,
                              u"until the last family left"_s, u"in the winter of 1961."_s};
    const QFontMetrics captionMetrics(captionFont);
    for (int i = 0; i < caption.size(); ++i) {
        const int left = photo.center().x() - captionMetrics.horizontalAdvance(caption.at(i)) / 2;
        set.text(caption.at(i), left, photo.bottom() + 24 + i * 42, captionFont);
    }
    lines << columns[0] << caption << columns[1];
    set.painter.end();
    binarise(&image, 900);
    return {u"magazine scan 300 dpi"_s, image, lines};
}

// A spreadsheet-like table ruled in both directions under a caption: some
// amounts are missing, and the last header cell holds two lines.
LayoutPage ruledTable()
{
    const QList<QStringList> rows = {{u"Parks"_s, u"12,400"_s, u"8%"_s},
                                     {u"Libraries"_s, QString(), u"5%"_s},
                                     {u"Roads"_s, u"48,900"_s, u"31%"_s},
                                     {u"Schools"_s, u"61,250"_s, u"39%"_s},
                                     {u"Water"_s, QString(), u"9%"_s},
                                     {u"Transit"_s, u"12,800"_s, u"8%"_s}};
    const QFont font = pixelFont(u"DejaVu Sans"_s, 16);
    const QFontMetrics metrics(font);
    const QSize size(760, 420);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    const QString caption = u"Table 2. Spending by department"_s;
    painter.setPen(Qt::black);
    painter.drawText(40, 40 + metrics.ascent(), caption);

    const int columns[] = {40, 300, 500, 720};
    const int top = 80;
    const int headerHeight = 56;
    const int rowHeight = 40;
    const auto cell = [&](int column, int rowTop, int height, const QString &text) {
        painter.drawText(columns[column] + 12, rowTop + (height - metrics.height()) / 2 + metrics.ascent(), text);
    };
    cell(0, top, headerHeight, u"Department"_s);
    cell(1, top, headerHeight, u"Amount"_s);
    painter.drawText(columns[2] + 12, top + 8 + metrics.ascent(), u"Share of"_s);
    painter.drawText(columns[2] + 12, top + 8 + metrics.height() + 4 + metrics.ascent(), u"budget"_s);
    QStringList lines{caption, u"Department Amount Share of budget"_s};
    for (int r = 0; r < rows.size(); ++r) {
        const int rowTop = top + headerHeight + r * rowHeight;
        QStringList line;
        for (int c = 0; c < 3; ++c) {
            cell(c, rowTop, rowHeight, rows.at(r).at(c));
            if (!rows.at(r).at(c).isEmpty())
                line << rows.at(r).at(c);
        }
        lines << line.join(u' ');
    }
    const int bottom = top + headerHeight + int(rows.size()) * rowHeight;
    painter.setPen(QColor(0x60, 0x60, 0x60));
    for (int x : columns)
        painter.drawLine(x, top, x, bottom);
    for (int y = top; y <= bottom; y += (y == top ? headerHeight : rowHeight))
        painter.drawLine(columns[0], y, columns[3], y);
    return {u"ruled table"_s, image, lines};
}

// An open magazine scanned at 300 dpi to black and white, at full size, laid
// a degree askew on the glass: two pages of two justified columns each, every
// line tilted by 1 degree. Read column by column, left page first.
LayoutPage tiltedSpread()
{
    const QSize size(3312, 2550);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    Typesetter set(&image, serif(38));
    set.painter.translate(size.width() / 2.0, size.height() / 2.0);
    set.painter.rotate(1.0);
    set.painter.translate(-size.width() / 2.0, -size.height() / 2.0);
    const int pitch = 52;
    const int rows = 40;
    const int margin = 170;
    const int gutter = 70;
    const int fold = 160;
    const int pageWidth = (size.width() - fold) / 2;
    const int width = (pageWidth - 2 * margin - gutter) / 2;
    QStringList lines;
    int next = 7;
    for (int page = 0; page < 2; ++page) {
        for (int column = 0; column < 2; ++column) {
            const int left = page * (pageWidth + fold) + margin + column * (width + gutter);
            const QStringList text = wrapped(rows, width, set.metrics, &next);
            set.justified(text, left, 190, width, pitch);
            lines << text;
        }
    }
    set.painter.end();
    binarise(&image, 600);
    return {u"tilted spread 300 dpi"_s, image, lines};
}

} // namespace

QList<LayoutPage> documentPages()
{
    return {paper(), magazineSpread(), magazinePage(), ruledTable(), magazineScan()};
}

QList<LayoutPage> askewDocumentPages()
{
    return {tiltedSpread()};
}

} // namespace layout_pages

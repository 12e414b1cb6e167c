#include "layout/drop_caps.h"

#include "detect/detect.h"
#include "engine/engine.h"
#include "layout/reading_frame.h"

#include <QPainter>

#include <algorithm>

namespace kelopane::ocr_rapid {

namespace {

// Line heights a box must be high to hold a drop cap beside its line.
constexpr int kMergedLines = 2;
// A cap's ink is at least this many line heights high; text ink is well below one.
constexpr double kCapLines = 1.5;
// A cap is at most this many times as wide as it is high, as a letter is.
constexpr double kCapAspect = 1.5;
// Lines a page needs before its median line height tells a cap from text.
constexpr int kMinPageLines = 3;
// The cap's first line starts within this share of a line height of the cap's top.
constexpr double kTopAlignShare = 1.0;

// A drop cap found beside its line, not in it, is a letter: ink over at most
// this share of its rectangle (a picture or a filled panel covers all of it)...
constexpr double kMaxCapFill = 0.7;
// ...at least this share of its height wide (a rule or a divider is far
// narrower; a serif I is about a third)...
constexpr double kMinCapAspect = 0.25;
// ...and at most this many line heights high, as caps of two to four lines are.
constexpr double kMaxCapLines = 5.0;

// A span of rows or columns [first, last], inclusive.
struct Span
{
    int first = 0;
    int last = -1;
    int length() const { return last - first + 1; }
};

int medianLevelHeight(const QList<RapidTextLine> &lines)
{
    QList<int> heights;
    for (const RapidTextLine &line : lines) {
        if (line.angle == 0.0)
            heights.append(line.box.height());
    }
    return heights.size() < kMinPageLines ? 0 : rapidMedian(heights);
}

// Which rows (byRow) or columns of area hold ink.
QList<bool> inkProfile(const QImage &page, QRgb background, const QRect &area, bool byRow)
{
    QList<bool> inked(byRow ? area.height() : area.width(), false);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (rapidIsInk(row[x], background))
                inked[byRow ? y - area.top() : x - area.left()] = true;
        }
    }
    return inked;
}

// The runs of true values, offset by origin.
QList<Span> runs(const QList<bool> &inked, int origin)
{
    QList<Span> spans;
    for (qsizetype i = 0; i < inked.size(); ++i) {
        if (!inked.at(i))
            continue;
        if (!spans.isEmpty() && spans.last().last == origin + i - 1)
            spans.last().last = origin + int(i);
        else
            spans.append({origin + int(i), origin + int(i)});
    }
    return spans;
}

// The longest run of rows of area that hold ink: a letter's rows, where
// letters of lines stacked in the same columns leave a blank row between them.
Span inkRows(const QImage &page, QRgb background, const QRect &area)
{
    const QList<Span> rows = runs(inkProfile(page, background, area, true), area.top());
    const auto longest = std::max_element(rows.cbegin(), rows.cend(),
                                          [](const Span &a, const Span &b) { return a.length() < b.length(); });
    return longest == rows.cend() ? Span{} : *longest;
}

// A box of the padded page, for the ink of areas within it, given in page pixels.
struct PageWindow
{
    QImage pixels;
    QPoint origin;
};

QList<bool> inkProfile(const PageWindow &window, QRgb background, const QRect &area, bool byRow)
{
    return inkProfile(window.pixels, background, area.translated(-window.origin), byRow);
}

Span inkRows(const PageWindow &window, QRgb background, const QRect &area)
{
    const Span rows = inkRows(window.pixels, background, area.translated(-window.origin));
    return {rows.first + window.origin.y(), rows.last + window.origin.y()};
}

double inkFill(const PageWindow &window, QRgb background, const QRect &area)
{
    qint64 ink = 0;
    const QRect local = area.translated(-window.origin);
    for (int y = local.top(); y <= local.bottom(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(window.pixels.constScanLine(y));
        for (int x = local.left(); x <= local.right(); ++x)
            ink += rapidIsInk(row[x], background) ? 1 : 0;
    }
    return area.isEmpty() ? 0.0 : double(ink) / (qint64(area.width()) * area.height());
}

bool readByAnother(const QList<RapidTextLine> &lines, qsizetype self, const QPoint &point)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i != self && lines.at(i).angle == 0.0 && lines.at(i).box.contains(point))
            return true;
    }
    return false;
}

// The cap's rectangle and the box of its first line, over the cap, when line
// index is a merged one.
bool splitMerged(const RapidPageLayout &layout, qsizetype index, int lineHeight, QRect *cap, QRect *first)
{
    const QRect box = layout.lines.at(index).box.intersected(QRect(QPoint(0, 0), layout.pageSize));
    if (box.height() < kMergedLines * lineHeight)
        return false;
    const PageWindow window{rapidPageRegion(layout, box), box.topLeft()};
    const QList<Span> columns = runs(inkProfile(window, layout.background, box, false), box.left());
    if (columns.size() < 2)
        return false;
    const QRect capColumns(columns.first().first, box.top(), columns.first().length(), box.height());
    const Span capInk = inkRows(window, layout.background, capColumns);
    if (capInk.length() < kCapLines * lineHeight || capColumns.width() > kCapAspect * capInk.length())
        return false;
    const QRect textArea(QPoint(columns.at(1).first, box.top()), box.bottomRight());
    const QList<Span> bands = runs(inkProfile(window, layout.background, textArea, true), box.top());
    const Span &line = bands.first();
    if (line.length() > lineHeight || line.first > capInk.first + kTopAlignShare * lineHeight)
        return false;
    for (qsizetype b = 1; b < bands.size(); ++b) {
        const int middle = (bands.at(b).first + bands.at(b).last) / 2;
        if (!readByAnother(layout.lines, index, QPoint((textArea.left() + textArea.right()) / 2, middle)))
            return false;
    }
    // The line keeps a margin around its ink like detection's: half of what
    // a line's box holds beyond its ink, on each side.
    const int pad = std::max(0, (lineHeight - line.length()) / 2);
    *cap = QRect(QPoint(capColumns.left(), capInk.first), QPoint(capColumns.right(), capInk.last));
    *first = QRect(QPoint(box.left(), line.first - pad), QPoint(box.right(), line.last + pad)).intersected(box);
    return true;
}

// True when area meets no line of text but its own, only boxes under half a
// line high, that detection found on parts of a cap and that read nothing.
bool meetsNoOtherText(const QList<RapidTextLine> &lines, qsizetype own, const QRect &area, int lineHeight)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i != own && lines.at(i).box.intersects(area) && 2 * lines.at(i).box.height() >= lineHeight)
            return false;
    }
    return true;
}

// The cap's rectangle when line index stands just right of a drop cap that
// detection left out of the lines ("T" of "THE emergence"): the ink before
// the line, within two line heights of it, starts in the line's upper half
// and reaches well below it, as high as a cap.
bool capBeforeLine(const RapidPageLayout &layout, qsizetype index, int lineHeight, QRect *cap)
{
    const QRect page(QPoint(0, 0), layout.pageSize);
    const QRect box = layout.lines.at(index).box.intersected(page);
    if (box.isEmpty() || box.height() >= kMergedLines * lineHeight)
        return false;
    const QRect before = QRect(box.left() - kMergedLines * lineHeight, box.top(), kMergedLines * lineHeight,
                               box.height() + kMergedLines * lineHeight)
                             .intersected(page);
    if (before.isEmpty())
        return false;
    const PageWindow window{rapidPageRegion(layout, before), before.topLeft()};
    const QList<Span> columns = runs(inkProfile(window, layout.background, before, false), before.left());
    if (columns.isEmpty())
        return false;
    // Paper stands before a cap; a rule that crosses the rows searched does not end there.
    Span capSpan = columns.last();
    if (capSpan.first == before.left())
        return false;
    // A cap's arm that reaches into the line's box ends at the first gap there.
    if (capSpan.last == box.left() - 1) {
        const PageWindow line{rapidPageRegion(layout, box), box.topLeft()};
        const QList<Span> inBox = runs(inkProfile(line, layout.background, box, false), box.left());
        if (!inBox.isEmpty() && inBox.first().first == box.left())
            capSpan.last = inBox.first().last;
    }
    const QRect capColumns(capSpan.first, before.top(), capSpan.length(), before.height());
    const PageWindow strip{rapidPageRegion(layout, capColumns), capColumns.topLeft()};
    const Span capInk = inkRows(strip, layout.background, capColumns);
    if (capInk.length() < kCapLines * lineHeight || capColumns.width() > kCapAspect * capInk.length())
        return false;
    // A rule or a picture runs on past the rows searched; a cap ends within them.
    if (capInk.first > box.center().y() || capInk.last <= box.bottom() + lineHeight / 2
        || capInk.last >= capColumns.bottom())
        return false;
    *cap = QRect(QPoint(capColumns.left(), capInk.first), QPoint(capColumns.right(), capInk.last));
    if (cap->width() < kMinCapAspect * cap->height() || cap->height() > kMaxCapLines * lineHeight
        || inkFill(strip, layout.background, *cap) > kMaxCapFill)
        return false;
    // Only the part before the line: the next lines may start under an arm.
    const QRect stem(cap->topLeft(), QPoint(box.left() - 1, cap->bottom()));
    return meetsNoOtherText(layout.lines, index, stem, lineHeight);
}

} // namespace

void joinRapidDropCaps(RapidPageLayout *layout)
{
    const int lineHeight = medianLevelHeight(layout->lines);
    if (lineHeight <= 0)
        return;
    bool joined = false;
    for (qsizetype i = 0; i < layout->lines.size(); ++i) {
        QRect cap;
        QRect first;
        if (layout->lines.at(i).angle != 0.0)
            continue;
        if (capBeforeLine(*layout, i, lineHeight, &cap)) {
            const QRect box = layout->lines.at(i).box;
            first = QRect(QPoint(cap.left(), box.top()), box.bottomRight());
            layout->lines[i] = RapidTextLine{QRectF(first).center(), QSizeF(first.size()), 0.0, first};
            layout->dropCaps.insert(first, cap);
            joined = true;
            continue;
        }
        if (!splitMerged(*layout, i, lineHeight, &cap, &first))
            continue;
        layout->lines[i] = RapidTextLine{QRectF(first).center(), QSizeF(first.size()), 0.0, first};
        layout->dropCaps.insert(first, cap);
        joined = true;
    }
    if (joined)
        setRapidReadingBoxes(layout);
}

QImage rapidCappedLine(const RapidPageLayout &layout, const QRect &lineBox, const QRect &cap)
{
    const QRgb background = layout.background;
    QImage crop = rapidPageRegion(layout, lineBox);
    const QRect capColumns(cap.left() - lineBox.left(), 0, cap.width(), lineBox.height());
    const QRect rest(capColumns.right() + 1, 0, lineBox.right() - cap.right(), lineBox.height());
    const QList<Span> glyphs = runs(inkProfile(crop, background, rest, false), rest.left());
    if (glyphs.isEmpty())
        return crop;
    // The cap takes the height of the first letter, and the gap that parts
    // it from that letter shrinks with it.
    const Span letter = inkRows(crop, background, QRect(glyphs.first().first, 0, glyphs.first().length(), crop.height()));
    const double scale = double(letter.length()) / cap.height();
    const int gap = std::max(1, int((glyphs.first().first - capColumns.right() - 1) * scale));
    const int width = std::max(1, int(cap.width() * scale));
    QPainter painter(&crop);
    painter.fillRect(capColumns, QColor::fromRgb(background));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(glyphs.first().first - gap - width, letter.first, width, letter.length()),
                      rapidPageRegion(layout, cap));
    return crop;
}

} // namespace kelopane::ocr_rapid

#include "recognize/slash_shapes.h"

#include "engine/ink.h"
#include "recognize/scripts.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// A slash reaches from about the top of the letters with ascenders to below
// the baseline, 0.75 to 0.95 of a line's ink height in DejaVu Sans, Serif and
// Sans Mono; a line without descenders makes it more. A letter of x-height
// stays under 0.6, and one with an ascender does not lean.
constexpr double kMinSlashShare = 0.6;
// The lean of a slash: how far the middle of its top third stands right of
// its bottom third's, over its height; 0.2 to 0.35 in those faces at 12 to
// 30 px, an l, a 1 or the stem of a t about 0 or less.
constexpr double kMinSlashLean = 0.12;
// A full stop's blob is at most this share of the line's ink height high and
// wide (0.1 to 0.17 in those faces); a hyphen is wider.
constexpr double kMaxStopShare = 0.22;
// A stop stands on the baseline: its last row at most this share of the ink
// height above it (the rows the anti-aliased edge adds or takes), at least
// one pixel.
constexpr double kStopBaselineShare = 0.08;

struct Blob
{
    int left = 0;
    int right = -1;
    int top = 0;
    int bottom = -1;
    double topMiddle = 0.0;    // mean column of the top third of its rows
    double bottomMiddle = 0.0; // mean column of the bottom third of its rows
    bool cut = false;          // its ink goes on past the columns looked at
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

enum class Shape { Slash, Stop, Other };

// The 8-connected blobs of ink within the columns first..last.
QList<Blob> blobs(const QImage &grey, int medianGrey, int first, int last)
{
    const int width = last - first + 1;
    const int height = grey.height();
    QList<int> label(width * height, -1);
    const auto isInk = [&](int x, int y) { return rapidIsCropInk(grey.constScanLine(y)[x], medianGrey); };
    QList<Blob> found;
    QList<QPoint> stack;
    QList<QPoint> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = first; x <= last; ++x) {
            if (label.at(y * width + x - first) >= 0 || !isInk(x, y))
                continue;
            const int id = int(found.size());
            pixels.clear();
            stack = {QPoint(x, y)};
            label[y * width + x - first] = id;
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                pixels.append(p);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = p.x() + dx;
                        const int ny = p.y() + dy;
                        if (nx < first || nx > last || ny < 0 || ny >= height || label.at(ny * width + nx - first) >= 0
                            || !isInk(nx, ny))
                            continue;
                        label[ny * width + nx - first] = id;
                        stack.append(QPoint(nx, ny));
                    }
                }
            }
            Blob b{last, first, height, -1};
            const auto inkBeside = [&](int x, int y) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (x >= 0 && x < grey.width() && y + dy >= 0 && y + dy < height && isInk(x, y + dy))
                        return true;
                }
                return false;
            };
            for (const QPoint &p : std::as_const(pixels)) {
                b.cut = b.cut || (p.x() == first && inkBeside(first - 1, p.y()))
                        || (p.x() == last && inkBeside(last + 1, p.y()));
                b.left = std::min(b.left, p.x());
                b.right = std::max(b.right, p.x());
                b.top = std::min(b.top, p.y());
                b.bottom = std::max(b.bottom, p.y());
            }
            const int third = std::max(1, b.height() / 3);
            double topSum = 0.0, topCount = 0.0, bottomSum = 0.0, bottomCount = 0.0;
            for (const QPoint &p : std::as_const(pixels)) {
                if (p.y() < b.top + third) {
                    topSum += p.x();
                    topCount += 1.0;
                } else if (p.y() > b.bottom - third) {
                    bottomSum += p.x();
                    bottomCount += 1.0;
                }
            }
            b.topMiddle = topCount > 0.0 ? topSum / topCount : 0.0;
            b.bottomMiddle = bottomCount > 0.0 ? bottomSum / bottomCount : 0.0;
            found.append(b);
        }
    }
    return found;
}

Shape shapeOf(const Blob &b, int inkHeight, int baseline)
{
    if (b.height() >= kMinSlashShare * inkHeight && (b.topMiddle - b.bottomMiddle) >= kMinSlashLean * b.height())
        return Shape::Slash;
    const double stopSize = kMaxStopShare * inkHeight;
    const int lift = std::max(1, int(kStopBaselineShare * inkHeight));
    if (b.height() <= stopSize && b.width() <= stopSize && b.bottom >= baseline - lift && b.bottom <= baseline + lift)
        return Shape::Stop;
    return Shape::Other;
}

bool dotSized(const Blob &b, int inkHeight)
{
    const double stopSize = kMaxStopShare * inkHeight;
    return b.height() <= stopSize && b.width() <= stopSize;
}

// A dot with another over or under it: a colon's, which the recogniser reads
// as one character of its own even where its ink falls in a slash's columns.
bool inColon(const QList<Blob> &found, const Blob &b, int inkHeight)
{
    return dotSized(b, inkHeight) && std::any_of(found.cbegin(), found.cend(), [&](const Blob &o) {
               return &o != &b && dotSized(o, inkHeight) && o.right >= b.left && o.left <= b.right;
           });
}

struct Mark
{
    QChar text;
    Blob ink;
};

// The marks the blobs show, left to right; false where one is neither a
// slash nor a stop, or a stop has ink above it.
bool readMarks(const QList<Blob> &found, int inkHeight, int baseline, QList<Mark> *marks)
{
    marks->clear();
    for (const Blob &b : found) {
        const Shape shape = shapeOf(b, inkHeight, baseline);
        if ((b.cut && shape != Shape::Slash) || inColon(found, b, inkHeight))
            continue;
        if (shape == Shape::Other)
            return false;
        const bool inkAbove = std::any_of(found.cbegin(), found.cend(), [&](const Blob &o) {
            return &o != &b && shapeOf(o, inkHeight, baseline) != Shape::Slash && o.right >= b.left && o.left <= b.right
                   && o.bottom < b.top;
        });
        if (shape == Shape::Stop && inkAbove)
            return false;
        marks->append({shape == Shape::Slash ? u'/' : u'.', b});
    }
    return true;
}

QString textOf(const QList<Mark> &marks)
{
    QString text;
    for (const Mark &m : marks)
        text += m.text;
    return text;
}

// Whether the marks read off the ink replace what the recogniser read: every
// slash read stays, no mark is lost (a hyphen may be a stop), and a slash is
// only added beside one read: a stroke of a w or a v cut off at a stop's
// columns leans as a slash does.
bool replaces(const QString &read, const QString &marks)
{
    if (marks.isEmpty() || marks == read || marks.size() < read.size())
        return false;
    const qsizetype slashes = read.count(u'/');
    return slashes > 0 ? marks.count(u'/') >= slashes : !marks.contains(u'/');
}

bool isMark(const RapidRecChar &c)
{
    return c.text == u"/"_s || c.text == u"-"_s || c.text == u"."_s;
}

// A run of marks beside letters or digits of an alphabet belongs to a path,
// an address or a version; beside CJK text a run of stops is an ellipsis set
// at the middle of its cells, whose dots the baseline measures nothing of.
bool besideAlphabet(const QList<RapidRecChar> &chars, qsizetype begin, qsizetype end)
{
    const auto alphabet = [&chars](qsizetype k) {
        return k >= 0 && k < chars.size() && !chars.at(k).text.isEmpty()
               && std::all_of(chars.at(k).text.cbegin(), chars.at(k).text.cend(), rapidIsAlphabetLetterOrDigit);
    };
    return alphabet(begin - 1) || alphabet(end);
}

// The blobs within first..last, left to right. Type set tight or small
// joins a slash to its neighbour's ink (a serif's foot touches it): the
// columns looked at part them, and a piece of a neighbour cut off there
// counts only where it is a slash (two slashes share columns).
QList<Blob> blobsOfColumns(const QImage &grey, int medianGrey, int first, int last)
{
    QList<Blob> found = blobs(grey, medianGrey, first, last);
    std::sort(found.begin(), found.end(), [](const Blob &a, const Blob &b) { return a.left + a.right < b.left + b.right; });
    return found;
}

} // namespace

void readRapidSlashesFromInk(const QImage &crop, const RapidLineInk &ink, RapidRecResult *rec)
{
    if (crop.isNull() || rec->timeSteps != crop.width() || ink.height <= 0)
        return;
    const int baseline = rapidInkBaseline(ink);
    if (baseline < 0)
        return;
    const QImage grey = crop.convertToFormat(QImage::Format_Grayscale8);
    const int medianGrey = rapidMedianGrey(grey);
    const QList<RapidRecChar> &read = rec->chars;
    QList<RapidRecChar> chars;
    bool changed = false;
    // A run of marks read side by side is judged whole: the decoder's steps
    // part two slashes anywhere in the columns they share.
    for (qsizetype i = 0; i < read.size();) {
        if (!isMark(read.at(i))) {
            chars.append(read.at(i++));
            continue;
        }
        qsizetype end = i;
        QString marksRead;
        int first = grey.width() - 1;
        int last = 0;
        for (; end < read.size() && isMark(read.at(end)); ++end) {
            marksRead += read.at(end).text;
            first = std::min(first, std::min(read.at(end).startStep, read.at(end).endStep));
            last = std::max(last, std::max(read.at(end).startStep, read.at(end).endStep));
        }
        first = std::clamp(first, 0, grey.width() - 1);
        last = std::clamp(last, first, grey.width() - 1);
        const QList<Blob> found = blobsOfColumns(grey, medianGrey, first, last);
        QList<Mark> marked;
        const QString marks = readMarks(found, ink.height, baseline, &marked) ? textOf(marked) : QString();
        if (!besideAlphabet(read, i, end) || !replaces(marksRead, marks)) {
            for (; i < end; ++i)
                chars.append(read.at(i));
            continue;
        }
        for (const Mark &m : std::as_const(marked)) {
            RapidRecChar mark = read.at(i);
            mark.text = m.text;
            mark.startStep = m.ink.left;
            mark.endStep = m.ink.right;
            mark.rival.clear();
            mark.rivalScore = 0.0;
            chars.append(mark);
        }
        changed = true;
        i = end;
    }
    if (!changed)
        return;
    rec->chars = chars;
    rec->text = rapidRecText(chars);
}

} // namespace kelopane::ocr_rapid

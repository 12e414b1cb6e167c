#include "ocr_monospace.h"

#include "cjk_text.h"

#include <algorithm>
#include <cmath>

namespace kelopane::host {

namespace {

// Lines of one block stand at most this many line heights apart, top to
// top: code keeps its blank lines, one or two of them between its parts.
constexpr double kBlockLineSpacing = 4.0;
// Line boxes of one block differ in height by at most this factor: a line
// of `f,` is lower than one of quotes and brackets. A line of marks alone
// (`{`, `*/`) may be any height.
constexpr double kBlockHeightRatio = 2.0;
// A line that overlaps the block's columns nowhere still joins it when it
// ends at most this many line heights left of the block, about four cells:
// a dedented `try:` or `]` after a run of short lines indented a level.
constexpr double kBlockSideGap = 2.0;
// A block of fewer lines, or with fewer measured words, tells no pitch: a
// lone line of monospaced type needs no indentation, and a few words of a
// proportional face can fit one pitch by chance.
constexpr int kMinBlockLines = 3;
constexpr int kMinMeasuredWords = 12;
// Words of fewer letters weigh too little on the pitch.
constexpr int kMinWordLetters = 2;
// In monospaced type a word's ink spans its cells but for the bearings at its
// two ends, whatever its letters: its width is its count of characters times
// the pitch less a share of one cell, the same for every word within this
// share of a cell (box edges fall on the recogniser's time steps). In
// proportional type words of one count differ by a letter width and more.
constexpr double kWidthToleranceCells = 0.3;
// At least this share of the words fits the pitch so.
constexpr double kMonospacedShare = 0.8;
// A cell is 0.5 to 0.65 em wide and a text line's box 1 to 1.5 em high: a
// pitch outside this range of the line height is no cell of the font.
constexpr double kMinPitchPerHeight = 0.3;
constexpr double kMaxPitchPerHeight = 0.9;
// The pitch is the median slope over pairs of words: more words than this
// are taken evenly spread, so that a long page costs no more.
constexpr qsizetype kMaxPitchSamples = 400;
// A token's ink spans its cells less its two bearings, and its box may fall
// short of or reach past them by a time step of the recogniser: no fewer cells
// than its characters less this many, and no more than its characters and
// this share of one more. A character read twice or left out takes a whole
// cell more or less.
constexpr double kShortCells = 1.25;
constexpr double kOverfullCells = 0.2;

// The pitch from the word widths is good to a few hundredths of a cell; the
// starts of the tokens along a line, whole cells apart, make it exact enough
// for a line of 100 cells. It is refined over starts up to these many cells
// from the line's first, then the next, so that no start is taken for the
// wrong cell, and over starts that lie within this share of a cell of one.
constexpr double kRefineCells[] = {16.0, 40.0, 1000.0};
constexpr double kOnCellShare = 0.35;

// A line's left edge is that of its first box, which a glyph read on its own
// can misplace by most of a cell: the leftmost line alone, less than this
// many cells left of the next, is such a box and no indentation level (code
// indents by whole cells, mostly two or more).
constexpr double kStrayLeftCells = 0.75;
// Lines within this share of a cell of each other start at one cell.
constexpr double kSameCellShare = 0.3;

struct Line
{
    int id = 0;
    QRectF box;
    QList<plugin::OcrToken> tokens;
    bool marksOnly = false;
};

bool holdsNoLetterOrDigit(const QList<plugin::OcrToken> &tokens)
{
    return std::none_of(tokens.cbegin(), tokens.cend(), [](const plugin::OcrToken &token) {
        return std::any_of(token.text.cbegin(), token.text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    });
}

struct Sample
{
    int characters = 0;
    double width = 0.0;
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values.at(values.size() / 2);
}

QList<Line> linesOf(const QList<plugin::OcrToken> &tokens)
{
    QMap<int, QList<plugin::OcrToken>> byNumber;
    for (const plugin::OcrToken &token : tokens)
        byNumber[token.lineIndex].append(token);
    QList<Line> lines;
    for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it) {
        Line line{it.key(), {}, it.value(), holdsNoLetterOrDigit(it.value())};
        for (const plugin::OcrToken &token : it.value())
            line.box = line.box.isNull() ? token.boundingBox : line.box.united(token.boundingBox);
        lines.append(line);
    }
    return lines;
}

// A line joins the block above it when it stands below the block's last line
// and overlaps the block across, or ends just left of it: a lone `}` at the
// left edge belongs to the block as much as a line indented past the end of a
// short one.
bool joinsBlock(const QRectF &block, const Line &above, const Line &below)
{
    const double higher = std::max(above.box.height(), below.box.height());
    const double lower = std::min(above.box.height(), below.box.height());
    const bool across = below.box.left() < block.right() && block.left() < below.box.right() + kBlockSideGap * higher;
    const double spacing = below.box.top() - above.box.top();
    const bool alike = above.marksOnly || below.marksOnly || lower * kBlockHeightRatio >= higher;
    return across && alike && spacing > 0.0 && spacing <= kBlockLineSpacing * higher;
}

// A word of letters (and the marks set with it, `name:`), none of them wide.
bool measuredWord(const QString &text, Sample *sample)
{
    const QList<uint> characters = text.toUcs4();
    int letters = 0;
    for (const uint c : characters) {
        if (isCjkOrFullWidth(c) || QChar::isSpace(c))
            return false;
        letters += QChar::isLetter(c) ? 1 : 0;
    }
    sample->characters = int(characters.size());
    return letters >= kMinWordLetters;
}

// The slope of width over characters, as the median of the slopes between pairs.
double pitchOf(const QList<Sample> &samples)
{
    const qsizetype step = samples.size() / kMaxPitchSamples + 1;
    QList<double> slopes;
    for (qsizetype i = 0; i < samples.size(); i += step) {
        for (qsizetype j = i + step; j < samples.size(); j += step) {
            const int difference = samples.at(i).characters - samples.at(j).characters;
            if (difference != 0)
                slopes.append((samples.at(i).width - samples.at(j).width) / difference);
        }
    }
    return median(slopes);
}

bool monospacedPitch(const QList<Line> &lines, qsizetype first, qsizetype last, double *pitch)
{
    if (last - first + 1 < kMinBlockLines)
        return false;
    QList<Sample> samples;
    QList<double> heights;
    for (qsizetype i = first; i <= last; ++i) {
        heights.append(lines.at(i).box.height());
        for (const plugin::OcrToken &token : lines.at(i).tokens) {
            Sample sample{0, token.boundingBox.width()};
            if (measuredWord(token.text, &sample))
                samples.append(sample);
        }
    }
    if (samples.size() < kMinMeasuredWords)
        return false;
    const double p = pitchOf(samples);
    const double height = median(heights);
    if (!(p >= kMinPitchPerHeight * height && p <= kMaxPitchPerHeight * height))
        return false;
    QList<double> shortfalls;
    for (const Sample &s : std::as_const(samples))
        shortfalls.append(s.characters * p - s.width);
    const double shortfall = median(shortfalls);
    const auto fitting = std::count_if(shortfalls.cbegin(), shortfalls.cend(), [&](double d) {
        return std::abs(d - shortfall) <= kWidthToleranceCells * p;
    });
    if (fitting < kMonospacedShare * samples.size())
        return false;
    *pitch = p;
    return true;
}

// The least-squares pitch of the token starts of the lines, each from its line's first.
double refinedPitch(const QList<Line> &lines, qsizetype first, qsizetype last, double pitch)
{
    for (const double reach : kRefineCells) {
        double sumDK = 0.0, sumKK = 0.0;
        for (qsizetype i = first; i <= last; ++i) {
            const QList<plugin::OcrToken> &tokens = lines.at(i).tokens;
            for (const plugin::OcrToken &token : tokens) {
                const double d = token.boundingBox.left() - tokens.first().boundingBox.left();
                const double k = std::round(d / pitch);
                if (k > 0.0 && k <= reach && std::abs(d / pitch - k) <= kOnCellShare) {
                    sumDK += d * k;
                    sumKK += k * k;
                }
            }
        }
        if (sumKK > 0.0)
            pitch = sumDK / sumKK;
    }
    return pitch;
}

double blockLeft(const QList<Line> &lines, qsizetype first, qsizetype last, double pitch)
{
    QList<double> lefts;
    for (qsizetype i = first; i <= last; ++i)
        lefts.append(lines.at(i).box.left());
    std::sort(lefts.begin(), lefts.end());
    qsizetype at = 0;
    while (at + 2 < lefts.size() && lefts.at(at + 1) - lefts.at(at) > kSameCellShare * pitch
           && lefts.at(at + 1) - lefts.at(at) < kStrayLeftCells * pitch)
        ++at;
    return lefts.at(at);
}

void addBlock(const QList<Line> &lines, qsizetype first, qsizetype last, QMap<int, OcrMonospacedBlock> *blocks)
{
    OcrMonospacedBlock block;
    if (!monospacedPitch(lines, first, last, &block.pitch))
        return;
    block.pitch = refinedPitch(lines, first, last, block.pitch);
    block.left = blockLeft(lines, first, last, block.pitch);
    for (qsizetype i = first; i <= last; ++i)
        blocks->insert(lines.at(i).id, block);
}

// A wide character takes two cells of a monospaced font, or was misread
// from one that takes one: its cells are not known.
bool holdsWide(const QString &text)
{
    const QList<uint> characters = text.toUcs4();
    return std::any_of(characters.cbegin(), characters.cend(), [](uint c) { return isCjkOrFullWidth(c); });
}

// Where a token's first cell starts: a word's ink starts a thin bearing into
// it; a lone mark (a quote, a bracket, a stop) sits anywhere in its cell,
// about centred, so its cell is centred on its ink.
double cellStart(const plugin::OcrToken &token, double pitch)
{
    if (token.text.toUcs4().size() == 1)
        return token.boundingBox.center().x() - pitch / 2.0;
    return token.boundingBox.left();
}

} // namespace

QMap<int, OcrMonospacedBlock> ocrMonospacedBlocks(const QList<plugin::OcrToken> &tokens)
{
    const QList<Line> lines = linesOf(tokens);
    QMap<int, OcrMonospacedBlock> blocks;
    qsizetype first = 0;
    QRectF block = lines.isEmpty() ? QRectF() : lines.first().box;
    for (qsizetype i = 1; i <= lines.size(); ++i) {
        if (i < lines.size() && joinsBlock(block, lines.at(i - 1), lines.at(i))) {
            block = block.united(lines.at(i).box);
            continue;
        }
        addBlock(lines, first, i - 1, &blocks);
        first = i;
        if (i < lines.size())
            block = lines.at(i).box;
    }
    return blocks;
}

int ocrIndentCells(const QList<plugin::OcrToken> &line, const OcrMonospacedBlock &block)
{
    if (line.isEmpty() || block.pitch <= 0.0)
        return 0;
    double left = line.first().boundingBox.left();
    for (const plugin::OcrToken &token : line)
        left = std::min(left, token.boundingBox.left());
    return std::max(0, int(std::lround((left - block.left) / block.pitch)));
}

int ocrPitchSpaces(const plugin::OcrToken &left, const plugin::OcrToken &right, double pitch)
{
    if (pitch <= 0.0 || holdsWide(left.text) || holdsWide(right.text))
        return -1;
    const int characters = int(left.text.toUcs4().size());
    const double cells = left.boundingBox.width() / pitch;
    if (cells < characters - kShortCells || cells > characters + kOverfullCells)
        return -1;
    const double leftStart = cellStart(left, pitch);
    const double rightStart = cellStart(right, pitch);
    const long cellsApart = std::lround((rightStart - leftStart) / pitch);
    return cellsApart < characters ? -1 : int(cellsApart - characters);
}

} // namespace kelopane::host

#include "ocr_lines.h"

#include "cjk_text.h"

#include <QMap>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

// Gaps are measured from box to box in character widths of the line; boxes
// lie on the ink of their characters. A space between words, after a full
// stop or a comma, or around a sign set off from its neighbours ("a - b",
// "3 × 4", "in #874") leaves at least half a character free of ink even in
// small type; the side bearings between the letters and signs of "4.2",
// "U.S.", "test.com", "kelo-pane", "Abstract—Fifth" and "name@host" leave at
// most 0.4 of one.
constexpr double kSpaceGap = 0.45;
// A bracket set off from what it encloses by a space (`[ -z "$X" ]`, `{{
// yields`) stands at least this many character widths from it; the padding of
// an inline code span around a bracket it starts or ends (`(~/.bashrc`,
// `['content-type']`) leaves 1.0 to 1.33, the side bearings of a bracket
// beside its word far less.
constexpr double kSpacedBracketGap = 1.4;
// Token centres that drift by less than this sine of an angle along the
// line (2 pixels in 1000) are taken as level.
constexpr double kLevelSine = 0.002;
// Centres that climb more steeply (30 degrees) are not those of one tilted
// line, and the upright boxes could no longer be turned back.
constexpr double kMaxTiltSine = 0.5;
// Without a word on the line to measure, a character is about half as wide
// as the line is high (text boxes are the line's height).
constexpr double kCharWidthPerHeight = 0.5;

enum class Kind { Word, Cjk, Closing, Opening, Stop, Pause, Prefix, Prompt, Sign };

Kind kindOf(char32_t c)
{
    if (isCjkOrFullWidth(c))
        return Kind::Cjk;
    if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
        return Kind::Word;
    if (u")]}”’»›%"_s.contains(QChar(c)))
        return Kind::Closing;
    if (u"([{“‘«‹"_s.contains(QChar(c)))
        return Kind::Opening;
    if (u".…"_s.contains(QChar(c)))
        return Kind::Stop;
    if (u",;:!?"_s.contains(QChar(c)))
        return Kind::Pause;
    if (u"$#"_s.contains(QChar(c)))
        return Kind::Prompt;
    if (u"@€£¥"_s.contains(QChar(c)))
        return Kind::Prefix;
    return Kind::Sign;
}

Kind firstKind(const QString &text)
{
    return kindOf(text.isEmpty() ? U' ' : text.toUcs4().constFirst());
}

Kind lastKind(const QString &text)
{
    return kindOf(text.isEmpty() ? U' ' : text.toUcs4().constLast());
}

} // namespace

double ocrCharacterWidth(const QList<plugin::OcrToken> &tokens)
{
    QList<double> widths;
    double height = 0.0;
    for (const plugin::OcrToken &token : tokens) {
        height = std::max(height, token.boundingBox.height());
        double weight = 0.0;
        bool lettersOnly = true;
        for (const char32_t c : token.text.toUcs4()) {
            const Kind kind = kindOf(c);
            lettersOnly = lettersOnly && (kind == Kind::Word || kind == Kind::Cjk);
            weight += kind == Kind::Cjk ? 2.0 : 1.0;
        }
        if (lettersOnly && weight >= 2.0)
            widths.append(token.boundingBox.width() / weight);
    }
    if (widths.isEmpty())
        return height * kCharWidthPerHeight;
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    return widths.at(widths.size() / 2);
}

namespace {

double gapBetween(const plugin::OcrToken &left, const plugin::OcrToken &right)
{
    return right.boundingBox.left() - left.boundingBox.right();
}

// A straight quote (" or ') opens or closes as it stands: at a line's start
// it opens, at its end it closes, and elsewhere it belongs to the nearer of
// its neighbours.
Kind quoteKind(const QList<plugin::OcrToken> &tokens, qsizetype i)
{
    if (i == 0)
        return Kind::Opening;
    if (i + 1 == tokens.size())
        return Kind::Closing;
    return gapBetween(tokens.at(i - 1), tokens.at(i)) < gapBetween(tokens.at(i), tokens.at(i + 1)) ? Kind::Closing
                                                                                                  : Kind::Opening;
}

bool isStraightQuote(const QString &text)
{
    return text == u"\""_s || text == u"'"_s;
}

// A token that starts with a stop or a pause and goes on (`./src`, `.deb`,
// `:=`, `...`) was set apart from the word or the mark before it: it is a
// string of its own, not the mark that ends that word, and the gap decides.
// After a closing bracket it goes on the bracket's expression (`f(x).map`),
// and between digits it is a decimal point.
bool startsOwnString(const QList<plugin::OcrToken> &tokens, qsizetype i, Kind first)
{
    const QString &text = tokens.at(i).text;
    if (text.size() < 2 || (first != Kind::Stop && first != Kind::Pause) || i == 0)
        return false;
    const QString &before = tokens.at(i - 1).text;
    const Kind last = lastKind(before);
    return last != Kind::Closing && !(before.back().isDigit() && text.at(1).isDigit());
}

// A lone currency sign nearer the amount before it than what follows
// (`2.85 €` read as `2.85€`) ends that amount rather than leading the next word.
bool endsAmount(const QList<plugin::OcrToken> &tokens, qsizetype i)
{
    const QString &text = tokens.at(i).text;
    if (text.size() != 1 || !u"$€£¥"_s.contains(text) || i == 0)
        return false;
    const QString &before = tokens.at(i - 1).text;
    if (before.isEmpty() || !before.back().isDigit())
        return false;
    return i + 1 == tokens.size()
        || gapBetween(tokens.at(i - 1), tokens.at(i)) < gapBetween(tokens.at(i), tokens.at(i + 1));
}

// A comma between two digits that stands as close to the digit after it as
// to the one before it groups their thousands (`8,183`); the wide bearings
// of a monospaced comma are no space, a list's space after it is (`1, 2`).
bool groupsDigits(const QList<plugin::OcrToken> &tokens, qsizetype i, double charWidth)
{
    if (tokens.at(i).text != u","_s || i == 0 || i + 1 == tokens.size())
        return false;
    const QString &before = tokens.at(i - 1).text;
    const QString &after = tokens.at(i + 1).text;
    if (before.isEmpty() || after.isEmpty() || !before.back().isDigit() || !after.front().isDigit())
        return false;
    return gapBetween(tokens.at(i), tokens.at(i + 1)) - gapBetween(tokens.at(i - 1), tokens.at(i))
        < kSpaceGap * charWidth;
}

// A lone ! nearer its right neighbour than its left one, a word or an equals
// sign, negates what follows (`a && !b`, `a != b`) rather than closing the
// word before it.
bool opensNext(const QList<plugin::OcrToken> &tokens, qsizetype i)
{
    if (tokens.at(i).text != u"!"_s || i == 0 || i + 1 == tokens.size())
        return false;
    const QString &next = tokens.at(i + 1).text;
    return (firstKind(next) == Kind::Word || next.startsWith(u'='))
        && gapBetween(tokens.at(i), tokens.at(i + 1)) < gapBetween(tokens.at(i - 1), tokens.at(i));
}

// A lone bracket and what it encloses, which the typography joins, stand a
// space apart where the gap says so.
bool spacedBracket(const QList<plugin::OcrToken> &tokens, qsizetype left, double charWidth)
{
    const QString &opening = tokens.at(left).text;
    const QString &closing = tokens.at(left + 1).text;
    const bool bracket = (opening.size() == 1 && u"([{"_s.contains(opening))
                      || (closing.size() == 1 && u")]}"_s.contains(closing));
    return bracket && gapBetween(tokens.at(left), tokens.at(left + 1)) >= kSpacedBracketGap * charWidth;
}

// A $ or a # leads the name or the number it touches (`$HOME`, `$5`, `#874`),
// and also stands apart as a shell's prompt or a comment's mark before a word
// (`$ brew`, `# installs`): before a letter the gap decides, before anything
// else it leads.
Kind promptKind(const QString &next)
{
    return !next.isEmpty() && next.front().isLetter() ? Kind::Sign : Kind::Prefix;
}

// Two words always take a space and two CJK characters never; nothing goes
// before a closing bracket, a stop or a comma, nor after an opening bracket or
// a sign that leads a word. Elsewhere the gap decides.
bool spaceBetween(Kind before, Kind after, double gap, double charWidth)
{
    if (before == Kind::Word && after == Kind::Word)
        return true;
    if (after == Kind::Closing || after == Kind::Stop || after == Kind::Pause || before == Kind::Opening
        || before == Kind::Prefix)
        return false;
    if (before == Kind::Cjk && after == Kind::Cjk)
        return false;
    return gap >= kSpaceGap * charWidth;
}

// A line of a turned page or a turned label runs down, up or right to left in
// the image; its boxes are turned with it, by quarter turns, so that it runs
// left to right as the rules below expect. Which way it runs is read off its
// first and last token.
QList<plugin::OcrToken> runningRight(const QList<plugin::OcrToken> &tokens)
{
    if (tokens.size() < 2)
        return tokens;
    const QPointF step = tokens.last().boundingBox.center() - tokens.first().boundingBox.center();
    const bool down = step.y() > std::abs(step.x());
    const bool up = -step.y() > std::abs(step.x());
    const bool leftwards = !down && !up && step.x() < 0;
    if (!down && !up && !leftwards)
        return tokens;
    QList<plugin::OcrToken> out = tokens;
    for (plugin::OcrToken &token : out) {
        const QRectF b = token.boundingBox;
        if (down)
            token.boundingBox = QRectF(b.top(), -b.right(), b.height(), b.width());
        else if (up)
            token.boundingBox = QRectF(-b.bottom(), b.left(), b.height(), b.width());
        else
            token.boundingBox = QRectF(-b.right(), -b.bottom(), b.width(), b.height());
    }
    return out;
}

// A tilted line's tokens come as the upright boxes around their turned ones,
// which reach into each other's gaps by the line's height times the sine of
// the tilt. The tilt is read off the token centres, and each box is turned
// back into the frame in which the line is level.
QList<plugin::OcrToken> levelled(const QList<plugin::OcrToken> &tokens)
{
    double sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
    for (const plugin::OcrToken &token : tokens) {
        const QPointF c = token.boundingBox.center();
        sumX += c.x();
        sumY += c.y();
        sumXX += c.x() * c.x();
        sumXY += c.x() * c.y();
    }
    const double n = double(tokens.size());
    const double spread = n * sumXX - sumX * sumX;
    if (tokens.size() < 2 || spread <= 0.0)
        return tokens;
    const double angle = std::atan((n * sumXY - sumX * sumY) / spread);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    if (std::abs(s) < kLevelSine || std::abs(s) > kMaxTiltSine)
        return tokens;
    QList<plugin::OcrToken> out = tokens;
    for (plugin::OcrToken &token : out) {
        const QRectF &box = token.boundingBox;
        const double w = std::max(0.0, (box.width() * c - box.height() * std::abs(s)) / (c * c - s * s));
        const double h = std::max(0.0, (box.height() * c - box.width() * std::abs(s)) / (c * c - s * s));
        const QPointF centre = box.center();
        const double along = centre.x() * c + centre.y() * s;
        const double across = centre.y() * c - centre.x() * s;
        token.boundingBox = QRectF(along - w / 2, across - h / 2, w, h);
    }
    return out;
}

} // namespace

QList<plugin::OcrToken> ocrLevelLine(const QList<plugin::OcrToken> &line)
{
    return levelled(runningRight(line));
}

QString joinOcrLineTokens(const QList<plugin::OcrToken> &line, double pitch)
{
    const QList<plugin::OcrToken> tokens = ocrLevelLine(line);
    const double charWidth = ocrCharacterWidth(tokens);
    QList<Kind> firstKinds;
    QList<Kind> lastKinds;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &t = tokens.at(i).text;
        if (isStraightQuote(t)) {
            firstKinds.append(quoteKind(tokens, i));
            lastKinds.append(firstKinds.last());
        } else if (endsAmount(tokens, i)) {
            firstKinds.append(Kind::Closing);
            lastKinds.append(Kind::Word);
        } else if (opensNext(tokens, i)) {
            firstKinds.append(Kind::Sign);
            lastKinds.append(Kind::Opening);
        } else {
            const Kind first = firstKind(t);
            firstKinds.append(startsOwnString(tokens, i, first) ? Kind::Sign : first);
            lastKinds.append(lastKind(t));
        }
    }
    QString text;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (i > 0 && lastKinds.at(i - 1) == Kind::Prompt)
            lastKinds[i - 1] = promptKind(tokens.at(i).text);
        const int cells = i > 0 ? ocrPitchSpaces(tokens.at(i - 1), tokens.at(i), pitch) : 0;
        if (cells > 0)
            text += QString(cells, u' ');
        else if (i > 0 && cells < 0 && !groupsDigits(tokens, i - 1, charWidth)
                 && (spaceBetween(lastKinds.at(i - 1), firstKinds.at(i), gapBetween(tokens.at(i - 1), tokens.at(i)),
                                  charWidth)
                     || spacedBracket(tokens, i - 1, charWidth)))
            text += u' ';
        text += tokens.at(i).text;
    }
    return text;
}

QString ocrLineText(const QList<plugin::OcrToken> &line, int id, const QMap<int, OcrMonospacedBlock> &blocks)
{
    const auto block = blocks.constFind(id);
    if (block == blocks.cend())
        return joinOcrLineTokens(line);
    return QString(ocrIndentCells(line, *block), u' ') + joinOcrLineTokens(line, block->pitch);
}

QList<plugin::TranslateSegment> ocrLineSegments(const QList<plugin::OcrToken> &tokens)
{
    QMap<int, QList<plugin::OcrToken>> lines;
    for (const plugin::OcrToken &token : tokens)
        lines[token.lineIndex].append(token);
    const QMap<int, OcrMonospacedBlock> blocks = ocrMonospacedBlocks(tokens);
    QList<plugin::TranslateSegment> segments;
    for (auto line = lines.cbegin(); line != lines.cend(); ++line)
        segments.append({line.key(), ocrLineText(line.value(), line.key(), blocks)});
    return segments;
}

} // namespace kelopane::host

#include "recognize/accents/accents.h"

#include "engine/engine.h"
#include "recognize/accents/alphabets.h"
#include "recognize/accents/ink_marks.h"
#include "recognize/accents/languages.h"
#include "recognize/word_list.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// Letters whose top is the x-height, and capitals and ascenders with a flat
// top, whose columns tell where those rows lie.
constexpr QStringView kXLetters = u"acemnorsuvwxz";
constexpr QStringView kTallLetters = u"ABDEFHIKLMNPRTbdhkl";
// A line of capitals and tall letters alone: its x-height as a share of
// their height, about that of common text faces (DejaVu's is 0.73).
constexpr double kXHeightOfCaps = 0.7;
// A letter and its mark read apart span about one letter's columns; two
// letters (a and ï touching) span two: at most this many median letters.
constexpr double kOneLetterWidth = 1.4;
// Below this x-height, in pixels, a parted counter of o is no sure bar.
constexpr int kClearCounterHeight = 12;
// Readings of one word tried against the word lists at most.
constexpr int kMaxReadings = 1024;
// Letters of the shortest word that tells a line's language (knownWords).
constexpr qsizetype kMinTellingLetters = 2;
// Made-up names and the parts of addresses are words of no list: where the
// line's list knows fewer than this share of its words, the lists put no mark
// where the ink suggests none.
constexpr double kKnownShare = 0.5;
// Letters whose capital is their small letter drawn taller: a mark on one
// read as a capital tells its case by the height of its body alone.
constexpr QStringView kSameShapeInBothCases = u"CSZOUVWXY";
constexpr QChar kDotlessI = u'ı';

// One character's possible readings, the one kept without a word to decide first.
struct Options
{
    qsizetype index = 0;
    QStringList texts;
    // The first reading's mark is ink apart from the letter in a shape of its
    // alphabet, or under it: no guess from the letter's own outline.
    bool seenApart = false;
};

bool isPlainLetter(const QString &text)
{
    return text.size() == 1 && text.at(0).unicode() < 0x80 && text.at(0).isLetter();
}

// The median over the letters of the highest row of each one's body; -1
// without such letters.
int medianTop(const RapidInkBlobs &blobs, int baseline, const QList<RapidRecChar> &chars, QStringView letters)
{
    QList<int> tops;
    for (const RapidRecChar &c : chars) {
        if (c.text.size() != 1 || !letters.contains(c.text.at(0)))
            continue;
        int highest = -1;
        for (int x = std::max(c.startStep, 0); x <= c.endStep && x < blobs.width; ++x) {
            const int top = rapidBodyTop(blobs, baseline, x);
            if (top >= 0 && (highest < 0 || top < highest))
                highest = top;
        }
        if (highest >= 0)
            tops.append(highest);
    }
    if (tops.isEmpty())
        return -1;
    std::nth_element(tops.begin(), tops.begin() + tops.size() / 2, tops.end());
    return tops.at(tops.size() / 2);
}

// Whether a body whose highest row is `top` stands as high as the line's
// capitals and ascenders rather than its x-height: nearer their top.
bool reachesCapHeight(const RapidLetterRows &rows, int top)
{
    const int capTop = rows.capTop >= 0 && rows.capTop < rows.xTop
                           ? rows.capTop
                           : rows.xTop - int(rows.xHeight() * (1.0 / kXHeightOfCaps - 1.0));
    return top >= 0 && top <= (capTop + rows.xTop) / 2;
}

// The letter the marks go on: one read as a capital whose small letter has
// its shape is that small letter where its body stands at the x-height.
QChar caseByHeight(const RapidLetterRows &rows, const RapidMarkSighting &seen, QChar letter)
{
    const bool small = kSameShapeInBothCases.contains(letter) && seen.body && !reachesCapHeight(rows, seen.bodyTop);
    return small ? letter.toLower() : letter;
}

QStringList markedTexts(QChar base, const QList<RapidMark> &marks)
{
    QStringList texts;
    for (const RapidMark mark : marks) {
        const QString marked = rapidMarkedLetter(base, mark);
        if (!marked.isEmpty() && !texts.contains(marked))
            texts << marked;
    }
    return texts;
}

QList<RapidMark> splitMarks(const QList<RapidMark> &marks, bool below)
{
    QList<RapidMark> part;
    for (const RapidMark m : marks)
        if (rapidMarkIsBelow(m) == below && m != RapidMark::Stroke)
            part << m;
    return part;
}

// The letters of the alphabets that carry one of `marks`, in the case of `base`.
QStringList lettersOfCase(QChar base, const QList<RapidMark> &marks, const QStringList &codes)
{
    QStringList letters;
    for (const RapidMark mark : marks)
        for (const QChar letter : rapidLettersWith(mark, codes))
            if (letter.isUpper() == base.isUpper() && !letters.contains(QString(letter)))
                letters << QString(letter);
    return letters;
}

// Letters of one closed counter, which a bar through them parts.
bool oneCounter(QChar letter)
{
    return QStringView(u"oOdD").contains(letter);
}

// The readings the ink allows for one plain letter, the likeliest first; one
// reading when nothing is in doubt. *seenApart tells Options::seenApart.
QStringList letterOptions(const RapidInkBlobs &blobs, const RapidLetterRows &rows, const RapidRecChar &c,
                          const QStringList &codes, bool *seenApart)
{
    *seenApart = false;
    const QChar letter = c.text.at(0);
    const QList<RapidMark> marks = rapidMarksOn(letter, codes);
    const QList<RapidMark> above = splitMarks(marks, false);
    const QList<RapidMark> below = splitMarks(marks, true);
    const bool dotless = letter == u'i' && rapidMarkedLetters(codes).contains(kDotlessI);
    if (marks.isEmpty() && !dotless)
        return {c.text};
    const RapidMarkSighting seen = rapidSightMarks(blobs, rows, c.startStep, c.endStep, letter);
    // An i with no dot above its stem, nor one merged into it, is ı.
    if (dotless && seen.body && !seen.above && !reachesCapHeight(rows, seen.bodyTop)) {
        *seenApart = true;
        return {QString(kDotlessI), c.text};
    }
    const bool dotted = letter == u'i' || letter == u'j';
    if (seen.above && !above.isEmpty()) {
        const QChar base = caseByHeight(rows, seen, letter);
        // A shape misjudged by a pixel leaves the word unknown: the word
        // lists may still choose another of the alphabet's marks.
        for (const RapidMark shape : seen.shapes)
            if (above.contains(shape)) {
                *seenApart = true;
                return markedTexts(base, QList<RapidMark>{shape} + above);
            }
        // The dot of i and j tells no mark from a blob too small to tell it
        // from an accent: the word lists may.
        if (dotted)
            return QStringList{c.text} + markedTexts(letter, above);
        QStringList texts = markedTexts(base, above);
        // A ring, which its closed counter tells from any stroke, above a
        // letter that takes none sits on a letter the recogniser took for it
        // (ů read as a): the lists may tell.
        const QStringList misread = seen.shapes.contains(RapidMark::Ring)
                                        ? lettersOfCase(base, {RapidMark::Ring}, codes)
                                        : QStringList();
        // Ink apart above a letter without a dot is a mark of a shape too
        // small to tell: the one the alphabets put on the letter, else theirs
        // in their order for the lists; but a dot no mark of the letter is
        // may be the dot of an i beside it.
        const bool dot = seen.shapes == QList<RapidMark>{RapidMark::DotAbove};
        *seenApart = texts.size() == 1 && misread.isEmpty();
        return (dot && texts.size() > 1 ? QStringList{c.text} + texts : texts) + misread;
    }
    // Ink under the baseline is a mark; of two that an alphabet writes under
    // one letter (ș and ş) the lists tell, else the alphabet's first.
    if (seen.below && !below.isEmpty()) {
        const QStringList texts = markedTexts(letter, below);
        *seenApart = texts.size() == 1;
        return texts;
    }
    if (seen.faintlyBelow && !below.isEmpty())
        return QStringList{c.text} + markedTexts(letter, below);
    // A bar through o parts its counter in two.
    const QString barred = rapidMarkedLetter(letter, RapidMark::Stroke);
    const bool parted = oneCounter(letter) && seen.holes >= 2;
    if (oneCounter(letter) && marks.contains(RapidMark::Stroke) && !barred.isEmpty() && parted) {
        // A small counter parts also where two strokes of the type merge.
        const bool clear = rows.xHeight() >= kClearCounterHeight;
        return (clear ? QStringList{barred, c.text} : QStringList{c.text, barred}) + markedTexts(letter, above);
    }
    // A mark merged into the dot of i raises it no more than the dot: the
    // lists may tell.
    if ((seen.raised || dotted) && !above.isEmpty())
        return QStringList{c.text} + markedTexts(letter, above);
    return {c.text};
}

// Letters the recogniser reads as another letter or sign: ß as B, ł as t or
// l, ø as o, ı as l.
struct Misread
{
    QStringView read;
    QStringView letter;
};
constexpr Misread kMisreads[] = {{u"B", u"ß"}, {u"t", u"ł"}, {u"l", u"ł"}, {u"L", u"Ł"}, {u"o", u"ø"},
                                 {u"O", u"Ø"}, {u"0", u"ø"}, {u"0", u"Ø"}, {u"l", u"ı"}};

bool isLowerLetter(const RapidRecChar &c)
{
    return c.text.size() == 1 && c.text.at(0).isLower();
}

// Letters the recogniser reads as two: æ and œ as their letters, ñ as fi.
constexpr Misread kMisreadPairs[] = {{u"ae", u"æ"}, {u"AE", u"Æ"}, {u"Ae", u"Æ"}, {u"oe", u"œ"},
                                     {u"OE", u"Œ"}, {u"Oe", u"Œ"}, {u"fi", u"ñ"}};

bool isPairLetter(const QString &text)
{
    return std::any_of(std::begin(kMisreadPairs), std::end(kMisreadPairs),
                       [&](const Misread &m) { return m.letter == text; });
}

// The sign that opens a Spanish question or exclamation, read as i, j or μ
// at the start of its first word: the inverse of the sign that closes it.
QStringList openingSigns(const QList<RapidRecChar> &chars, qsizetype i, bool atWordStart, const QString &marked)
{
    const QString &text = chars.at(i).text;
    if (!atWordStart || !marked.contains(u'¿') || !QStringView(u"ijμ").contains(text) || text.size() != 1)
        return {};
    for (qsizetype k = i + 1; k < chars.size(); ++k) {
        if (chars.at(k).text == u"?"_s)
            return {u"¿"_s};
        if (chars.at(k).text == u"!"_s)
            return {u"¡"_s};
    }
    return {};
}

// The readings of character i that only a word list can tell: its misreads
// and, for a lone digit among letters, the marked small letters after a small
// letter, else those of the case its height tells (`tall`: as high as a
// capital). The first of two
// characters read for one letter may be that letter, the second then nothing.
QStringList signOptions(const QList<RapidRecChar> &chars, qsizetype i, bool atWordStart, qsizetype digits,
                        const QString &marked, bool tall)
{
    const QString &text = chars.at(i).text;
    const bool afterLetter = i > 0 && isLowerLetter(chars.at(i - 1));
    QStringList texts = QStringList{text} + openingSigns(chars, i, atWordStart, marked);
    for (const Misread &m : kMisreads)
        if (text == m.read && marked.contains(m.letter) && (m.letter != u"ß" || afterLetter))
            texts << m.letter.toString();
    for (const Misread &m : kMisreadPairs) {
        if (!marked.contains(m.letter))
            continue;
        if (i + 1 < chars.size() && text + chars.at(i + 1).text == m.read)
            texts << m.letter.toString();
        if (i > 0 && chars.at(i - 1).text + text == m.read && !texts.contains(QString()))
            texts << QString();
    }
    // A number with letters (x86, mp3) holds more digits or none misread.
    if (text.size() == 1 && text.at(0).isDigit() && digits == 1)
        for (const QChar m : marked)
            if (m.isLetter() && (afterLetter ? m.isLower() : m.isUpper() == tall) && m != u'ß'
                && !texts.contains(QString(m)))
                texts << QString(m);
    return texts;
}

// The letters of a reading of the word, without the signs around it.
QString coreWord(const QString &word)
{
    qsizetype first = 0;
    qsizetype last = word.size() - 1;
    while (first <= last && !word.at(first).isLetter())
        ++first;
    while (last >= first && !word.at(last).isLetter())
        --last;
    return word.mid(first, last - first + 1);
}

// A reading that ends in a digit is no word the lists could tell, whatever
// they know of its letters (comí of comí6).
bool endsInDigit(const QString &word)
{
    qsizetype first = 0;
    qsizetype last = word.size() - 1;
    while (first <= last && !word.at(first).isLetterOrNumber())
        ++first;
    while (last >= first && !word.at(last).isLetterOrNumber())
        --last;
    return first <= last && (word.at(first).isDigit() || word.at(last).isDigit());
}

QString readingOf(const QList<RapidRecChar> &chars, qsizetype begin, qsizetype end, const QList<Options> &options,
                  const QList<int> &choice)
{
    QString word;
    qsizetype o = 0;
    for (qsizetype i = begin; i < end; ++i) {
        if (o < options.size() && options.at(o).index == i) {
            word += options.at(o).texts.at(choice.at(o));
            ++o;
        } else
            word += chars.at(i).text;
    }
    return word;
}

// The second letter of æ or œ is read as nothing only after the first was
// read as the ligature.
bool joinsLigature(const QList<Options> &options, const QList<int> &choice)
{
    for (qsizetype o = 0; o < options.size(); ++o) {
        if (!options.at(o).texts.at(choice.at(o)).isEmpty())
            continue;
        const bool afterLigature = o > 0 && options.at(o - 1).index == options.at(o).index - 1
                                   && isPairLetter(options.at(o - 1).texts.at(choice.at(o - 1)));
        if (!afterLigature)
            return false;
    }
    return true;
}

// One word of the line, [begin, end) of its characters, with the readings of
// its doubtful characters and the one chosen of each.
struct WordReading
{
    qsizetype begin = 0;
    qsizetype end = 0;
    QList<Options> options;
    QList<int> chosen;
    // The lists chose a reading other than the one the ink suggests first.
    bool byLists = false;
    // The ink's first reading marks some letter, each Options::seenApart.
    bool seenApart = false;
};

QString asReadOf(const QList<RapidRecChar> &chars, qsizetype begin, qsizetype end)
{
    QString word;
    for (qsizetype i = begin; i < end; ++i)
        word += chars.at(i).text;
    return coreWord(word);
}

// The choice for each doubtful character of the word: the reading the word
// lists know when they know one only, else the first; none (the word kept
// as read) where an English word would take a mark its ink leaves in doubt.
QList<int> chooseReading(const QList<RapidRecChar> &chars, qsizetype begin, qsizetype end,
                         const QList<Options> &options, const RapidLanguageWords &words)
{
    const QList<int> first(options.size(), 0);
    qint64 readings = 1;
    for (const Options &o : options)
        readings *= o.texts.size();
    QList<int> chosen = first;
    if (readings <= kMaxReadings) {
        const QString bare = coreWord(readingOf(chars, begin, end, options, first));
        QStringList known;
        QList<int> knownChoice;
        QList<int> choice = first;
        for (qint64 n = 0; n < readings; ++n) {
            qint64 rest = n;
            for (qsizetype o = 0; o < options.size(); ++o) {
                choice[o] = int(rest % options.at(o).texts.size());
                rest /= options.at(o).texts.size();
            }
            if (!joinsLigature(options, choice))
                continue;
            const QString reading = readingOf(chars, begin, end, options, choice);
            const QString word = coreWord(reading);
            if (!endsInDigit(reading) && !known.contains(word, Qt::CaseInsensitive) && words.knows(word)) {
                known << word;
                knownChoice = choice;
            }
        }
        // A word English or the languages know as read keeps its reading.
        const bool bareKnown = known.contains(bare) || (words.english && words.english->contains(bare));
        if (known.size() == 1 && !bareKnown)
            chosen = knownChoice;
    }
    const QString asRead = asReadOf(chars, begin, end);
    const QString reading = coreWord(readingOf(chars, begin, end, options, chosen));
    // An English word as read takes only the marks its ink shows clearly,
    // into a word of the languages.
    const bool english = words.english && words.english->contains(asRead);
    if (reading != asRead && english && (chosen != first || !words.knows(reading)))
        return {};
    return chosen;
}

QString chosenReading(const QList<RapidRecChar> &chars, const WordReading &word)
{
    return word.chosen.isEmpty() ? asReadOf(chars, word.begin, word.end)
                                 : coreWord(readingOf(chars, word.begin, word.end, word.options, word.chosen));
}

// The lists' choice undone where it puts a mark or letter on a character
// the ink suggests reading as read; their choice among the marks the ink
// shows stays.
void keepInkReadings(const QList<RapidRecChar> &chars, WordReading *word)
{
    for (qsizetype o = 0; o < word->chosen.size(); ++o)
        if (word->options.at(o).texts.first() == chars.at(word->options.at(o).index).text)
            word->chosen[o] = 0;
}

// A letter whose mark the ink or the lists decided keeps no runner-up of
// the letter read: the English spellings tried later would take the mark off.
void applyReading(const WordReading &word, QList<RapidRecChar> *chars)
{
    for (qsizetype o = 0; o < word.chosen.size(); ++o) {
        RapidRecChar &c = (*chars)[word.options.at(o).index];
        const QString &text = word.options.at(o).texts.at(word.chosen.at(o));
        if (c.text == text)
            continue;
        c.text = text;
        c.rival.clear();
        c.rivalScore = 0.0;
    }
}

// The recogniser reads a mark above a letter now and then as a letter of
// its own beside it (fuihrt for führt): one read as i or a stop that adds no
// blob of the x-height band to its neighbour's is ink above that neighbour,
// which takes its columns when they show a mark of its alphabet above it.
void giveMarksToLetters(const RapidInkBlobs &blobs, const RapidLetterRows &rows, const QStringList &codes,
                        QList<RapidRecChar> *chars)
{
    const auto takesMarks = [&](qsizetype i) {
        return i >= 0 && i < chars->size() && isPlainLetter(chars->at(i).text)
               && !splitMarks(rapidMarksOn(chars->at(i).text.at(0), codes), false).isEmpty();
    };
    QList<int> widths;
    for (const RapidRecChar &c : *chars)
        if (isPlainLetter(c.text) && c.text.at(0).isLower())
            widths << c.endStep - c.startStep + 1;
    if (widths.isEmpty())
        return;
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    const int letterWidth = widths.at(widths.size() / 2);
    for (qsizetype i = chars->size() - 1; i >= 0; --i) {
        const RapidRecChar &c = chars->at(i);
        if (!QStringView(u"iílı.'`´").contains(c.text) || c.text.size() != 1)
            continue;
        for (const qsizetype letter : {i - 1, i + 1}) {
            if (!takesMarks(letter))
                continue;
            const RapidRecChar &taker = chars->at(letter);
            const int left = std::min(taker.startStep, c.startStep);
            const int right = std::max(taker.endStep, c.endStep);
            if (rapidBodiesIn(blobs, rows, left, right) > 1 || right - left + 1 > kOneLetterWidth * letterWidth)
                continue;
            // The dot of an i touching its neighbour is no mark to take.
            const QList<RapidMark> marks = splitMarks(rapidMarksOn(taker.text.at(0), codes), false);
            const QList<RapidMark> shapes = rapidSightMarks(blobs, rows, left, right, taker.text.at(0)).shapes;
            if (std::none_of(shapes.cbegin(), shapes.cend(), [&](RapidMark m) { return marks.contains(m); }))
                continue;
            (*chars)[letter].startStep = left;
            (*chars)[letter].endStep = right;
            chars->removeAt(i);
            break;
        }
    }
}

// A blank, a stop or quote, or a sign that joins two words into one token
// (a dash, a slash, brackets, @, ::): each part is a word to the lists.
bool partsWords(const QString &text)
{
    return text.trimmed().isEmpty()
           || (text.size() == 1 && QStringView(u"—–/\\@()[]{}<>|=+*&#_~^:;,.!?\"“”„«»'’").contains(text));
}

// The words of a line that may tell its language: those of two letters or more.
qsizetype tellingWords(const QList<RapidRecChar> &chars, const QList<WordReading> &line)
{
    return std::count_if(line.cbegin(), line.cend(), [&](const WordReading &w) {
        return asReadOf(chars, w.begin, w.end).size() >= kMinTellingLetters;
    });
}

// How many of a line's words one language's list knows: as read, and besides
// those as their marks make them where the ink shows the marks apart or the
// lists chose them. A reading the lists chose without such ink (B as ß, t as
// ł) tells the language only beside a word the list knows as read, or where
// it is all its line holds; a stroke guessed from the counters of o tells
// nothing. Words of one letter spell a word in many languages and an
// initial or unit in English, and tell nothing.
int knownWords(const QList<RapidRecChar> &chars, const QList<WordReading> &line, const RapidWordList &list)
{
    const qsizetype words = tellingWords(chars, line);
    int asRead = 0;
    int apart = 0;
    int byLists = 0;
    for (const WordReading &word : line) {
        const QString read = asReadOf(chars, word.begin, word.end);
        const QString reading = chosenReading(chars, word);
        if (read.size() >= kMinTellingLetters && list.contains(read))
            ++asRead;
        else if (reading != read && reading.size() >= kMinTellingLetters && list.contains(reading)) {
            apart += word.seenApart ? 1 : 0;
            byLists += word.byLists && !word.seenApart ? 1 : 0;
        }
    }
    return asRead + apart + (asRead > 0 || words == 1 ? byLists : 0);
}

// The languages a line is written in, as far as their lists tell: those
// whose list knows more of its words than English's does, with those that
// have no list to tell. Their marks alone go on the line, and
// none where no list tells: an English line read beside them keeps its
// letters where the ink seems to show a mark or a list knows a word its
// letters might be, also where another language's list knows some of its
// words; and a line of German takes no ø that the ink seems to show.
// *mostKnown tells whether one of those lists knows kKnownShare of its words.
RapidLanguageWords lineLanguages(const QList<RapidRecChar> &chars, const QList<WordReading> &line,
                                 const RapidLanguageWords &words, bool *mostKnown)
{
    const int english = words.english ? knownWords(chars, line, *words.english) : 0;
    RapidLanguageWords theirs;
    theirs.english = words.english;
    int most = 0;
    for (qsizetype l = 0; l < words.lists.size(); ++l) {
        const int known = knownWords(chars, line, *words.lists.at(l));
        if (known > english) {
            theirs.lists << words.lists.at(l);
            theirs.listed << words.listed.at(l);
            most = std::max(most, known);
        }
    }
    *mostKnown = most >= kKnownShare * tellingWords(chars, line);
    if (theirs.lists.isEmpty())
        return theirs;
    for (const QString &language : words.languages)
        if (!words.listed.contains(language))
            theirs.languages << language;
    theirs.languages = theirs.listed + theirs.languages;
    return theirs;
}

// What one line's marks are read from.
struct LineMarks
{
    const RapidInkBlobs &blobs;
    const RapidLetterRows &rows;
    const QStringList &codes; // the expected languages' codes
    const QString &marked;    // their marked letters
    const QString &written;   // those of the languages the line is written in
};

// The readings of `texts` that write no marked letter of a language the
// line is not written in. They are weighed among all the languages' first,
// so that one alphabet's single mark on a letter is not taken as the ink's
// clear choice where the others' marks leave it in doubt.
QStringList writtenReadings(const QStringList &texts, const LineMarks &line)
{
    QStringList kept;
    for (const QString &text : texts)
        if (std::all_of(text.cbegin(), text.cend(),
                        [&](QChar c) { return line.written.contains(c) || !line.marked.contains(c); }))
            kept << text;
    return kept;
}

// The line's words, each with the readings of its doubtful characters and
// the choice among them.
QList<WordReading> readWords(const LineMarks &line, const QList<RapidRecChar> &chars, const RapidLanguageWords &words)
{
    QList<WordReading> readings;
    qsizetype begin = 0;
    while (begin < chars.size()) {
        qsizetype end = begin;
        while (end < chars.size() && !partsWords(chars.at(end).text))
            ++end;
        WordReading word{begin, end, {}, {}};
        bool hasLetter = false;
        const qsizetype digits = std::count_if(chars.cbegin() + begin, chars.cbegin() + end, [](const RapidRecChar &c) {
            return c.text.size() == 1 && c.text.at(0).isDigit();
        });
        for (qsizetype i = begin; i < end; ++i) {
            const RapidRecChar &c = chars.at(i);
            hasLetter = hasLetter || (c.text.size() == 1 && c.text.at(0).isLetter());
            bool seenApart = false;
            QStringList texts = isPlainLetter(c.text) ? letterOptions(line.blobs, line.rows, c, line.codes, &seenApart)
                                                      : QStringList{c.text};
            const bool digit = c.text.size() == 1 && c.text.at(0).isDigit();
            const bool tall = digit
                              && reachesCapHeight(line.rows, rapidSightMarks(line.blobs, line.rows, c.startStep,
                                                                             c.endStep, c.text.at(0))
                                                                 .bodyTop);
            for (const QString &sign : signOptions(chars, i, i == begin, digits, line.marked, tall))
                if (!texts.contains(sign))
                    texts << sign;
            texts = writtenReadings(texts, line);
            if (texts.isEmpty())
                texts << c.text;
            if (texts.size() > 1 || texts.first() != c.text)
                word.options.append({i, texts, seenApart});
        }
        if (hasLetter && !word.options.isEmpty()) {
            word.chosen = chooseReading(chars, begin, end, word.options, words);
            word.byLists = !word.chosen.isEmpty() && word.chosen != QList<int>(word.options.size(), 0);
            const auto marksFirst = [&](const Options &o) { return o.texts.first() != chars.at(o.index).text; };
            word.seenApart = std::any_of(word.options.cbegin(), word.options.cend(), marksFirst)
                             && std::all_of(word.options.cbegin(), word.options.cend(),
                                            [&](const Options &o) { return !marksFirst(o) || o.seenApart; });
        }
        if (hasLetter)
            readings << word;
        begin = end + 1;
    }
    return readings;
}

} // namespace

bool RapidLanguageWords::expectsMarks() const
{
    QStringList codes;
    for (const QString &l : languages)
        codes << rapidLanguageCode(l);
    return !rapidMarkedLetters(codes).isEmpty();
}

bool RapidLanguageWords::knows(const QString &word) const
{
    return std::any_of(lists.cbegin(), lists.cend(), [&](const RapidWordList *l) { return l->contains(word); });
}

RapidLanguageWords rapidLanguageWords(const QStringList &languages)
{
    RapidLanguageWords words;
    words.languages = languages;
    // A dictionary takes some 20 to 50 ms to read the first time: the
    // languages of a call read side by side.
    forEachRapidIndex(
        languages.size(), [&](qsizetype i) { rapidWordsOf(languages.at(i)); }, rapidWorkPool());
    for (const QString &language : languages) {
        if (rapidLanguageIsEnglish(language)) {
            words.english = rapidWordsOf(language);
            continue;
        }
        if (const RapidWordList *list = rapidWordsOf(language)) {
            words.lists << list;
            words.listed << language;
        }
    }
    return words;
}

QString rapidAccentWordListNote(const QStringList &languages)
{
    QStringList marked;
    for (const QString &l : languages)
        if (!rapidMarkedLetters({rapidLanguageCode(l)}).isEmpty())
            marked << l;
    const QStringList missing = rapidMissingWordLists(marked);
    if (missing.isEmpty())
        return {};
    return u"no word list for %1 in %2: their accents are read by the ink alone"_s.arg(
        missing.join(u", "_s), rapidWordListDirs().join(u':'));
}

void readRapidAccents(const QImage &crop, const RapidLineInk &ink, const RapidLanguageWords &words,
                      RapidRecResult *rec)
{
    if (!words.expectsMarks() || rec->chars.isEmpty())
        return;
    QStringList codes;
    for (const QString &l : words.languages)
        codes << rapidLanguageCode(l);
    const QString marked = rapidMarkedLetters(codes);
    RapidLetterRows rows;
    rows.baseline = rapidInkBaseline(ink);
    const RapidInkBlobs blobs = rapidInkBlobs(crop);
    rows.xTop = medianTop(blobs, rows.baseline, rec->chars, kXLetters);
    rows.capTop = medianTop(blobs, rows.baseline, rec->chars, kTallLetters);
    if (rows.xTop < 0 && rows.capTop >= 0 && rows.baseline > rows.capTop)
        rows.xTop = rows.baseline - int(kXHeightOfCaps * (rows.baseline - rows.capTop));
    if (rows.baseline < 0 || rows.xTop < 0 || rows.xTop >= rows.baseline)
        return;
    const LineMarks line{blobs, rows, codes, marked, marked};
    QList<RapidRecChar> chars = rec->chars;
    // Without the languages' word lists the ink decides alone.
    RapidLanguageWords theirs = words;
    bool mostKnown = true;
    if (!words.lists.isEmpty()) {
        theirs = lineLanguages(chars, readWords(line, chars, words), words, &mostKnown);
        if (theirs.lists.isEmpty())
            return;
    }
    QStringList theirCodes;
    for (const QString &l : theirs.languages)
        theirCodes << rapidLanguageCode(l);
    const QString theirMarked = rapidMarkedLetters(theirCodes);
    const LineMarks theirLine{blobs, rows, codes, marked, theirMarked};
    giveMarksToLetters(blobs, rows, theirCodes, &chars);
    for (WordReading word : readWords(theirLine, chars, theirs)) {
        if (!mostKnown)
            keepInkReadings(chars, &word);
        applyReading(word, &chars);
    }
    // The second letter of a ligature read as two gives its columns to the first.
    for (qsizetype i = chars.size() - 1; i > 0; --i)
        if (chars.at(i).text.isEmpty()) {
            chars[i - 1].endStep = chars.at(i).endStep;
            chars.removeAt(i);
        }
    rec->chars = chars;
    rec->text = rapidRecText(chars);
}

} // namespace kelopane::ocr_rapid

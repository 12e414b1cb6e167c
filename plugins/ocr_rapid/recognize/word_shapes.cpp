#include "recognize/word_shapes.h"

#include "recognize/scripts.h"
#include "recognize/word_list.h"

#include <QtAlgorithms>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// The recogniser's score of a letter's capital over a small letter it read
// among capitals: 0.05 to 0.38 where the capital was printed ("PosT",
// "oNLY", "SUsE" on the web pages measured), 0.00 where a small letter was
// ("QoS", "DoS" in papers, "IDs").
constexpr double kMinCapitalRivalScore = 0.04;
// A runner-up scored at least this is a spelling tried against the word
// list: 0.24 for the n of "extermal".
constexpr double kMinWordRivalScore = 0.1;
// A word of fewer characters is too often a name no list holds ("fd", "ci"):
// it is only read as a number.
constexpr qsizetype kMinListedWordChars = 3;
// At most this many characters of a word are tried with their runners-up:
// every choice of them, 2^n spellings, is looked up.
constexpr int kMaxRivalsTried = 6;

QChar charOf(const RapidRecChar &c)
{
    return c.text.size() == 1 ? c.text.at(0) : QChar();
}

bool isLatinLetter(const RapidRecChar &c)
{
    const QChar u = charOf(c);
    return u.isLetter() && rapidIsAlphabetLetterOrDigit(u);
}

bool isDigit(const RapidRecChar &c)
{
    const QChar u = charOf(c);
    return u >= u'0' && u <= u'9';
}

// A small letter that may stand for its capital in a word of capitals.
bool mayBeCapital(const RapidRecChar &c)
{
    const QChar u = charOf(c);
    if (!u.isLower())
        return false;
    if (u == u'l')
        return true;
    return c.rival.size() == 1 && c.rival.at(0) == u.toUpper() && c.rivalScore >= kMinCapitalRivalScore;
}

// A character its word decided has no runner-up left to try.
void setText(RapidRecChar *c, const QString &text, bool *changed)
{
    if (c->text == text)
        return;
    c->text = text;
    c->rival.clear();
    c->rivalScore = 0.0;
    *changed = true;
}

void capitaliseRun(QList<RapidRecChar> *chars, qsizetype begin, qsizetype end, bool *changed)
{
    int capitals = 0;
    for (qsizetype k = begin; k < end; ++k) {
        const RapidRecChar &c = chars->at(k);
        if (charOf(c).isUpper())
            ++capitals;
        else if (!mayBeCapital(c))
            return;
    }
    const bool capitalAndL = end - begin == 2 && capitals == 1 && chars->at(end - 1).text == u"l"_s;
    if (capitals < 2 && !capitalAndL)
        return;
    for (qsizetype k = begin; k < end; ++k) {
        RapidRecChar &c = (*chars)[k];
        if (charOf(c).isLower())
            setText(&c, c.text == u"l"_s ? u"I"_s : c.text.toUpper(), changed);
    }
}

// Runs of letters, cut before a capital that follows a small letter of its
// own ("openSUsE" is "open" and "SUsE").
void readCapitalWords(QList<RapidRecChar> *chars, bool *changed)
{
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= chars->size(); ++i) {
        const bool letter = i < chars->size() && isLatinLetter(chars->at(i));
        const bool cut = letter && i > begin && charOf(chars->at(i)).isUpper()
                         && charOf(chars->at(i - 1)).isLower() && !mayBeCapital(chars->at(i - 1));
        if (letter && !cut)
            continue;
        if (i > begin)
            capitaliseRun(chars, begin, i, changed);
        begin = letter ? i : i + 1;
    }
}

bool mayBeZero(const RapidRecChar &c)
{
    return c.text == u"o"_s || c.text == u"O"_s || c.text == u"θ"_s;
}

bool inNumber(const RapidRecChar &c)
{
    return isDigit(c) || mayBeZero(c) || c.text == u"."_s || c.text == u","_s;
}

// What may stand before a number: no letter, or the v of a version that
// nothing but a mark precedes.
bool opensNumber(const QList<RapidRecChar> &chars, qsizetype begin)
{
    if (begin == 0 || !isLatinLetter(chars.at(begin - 1)))
        return true;
    const bool version = chars.at(begin - 1).text.toLower() == u"v"_s;
    return version && (begin == 1 || !isLatinLetter(chars.at(begin - 2)));
}

void zeroRun(QList<RapidRecChar> *chars, qsizetype begin, qsizetype end, bool *changed)
{
    const auto first = chars->cbegin() + begin;
    const auto last = chars->cbegin() + end;
    if (std::none_of(first, last, isDigit) || std::none_of(first, last, mayBeZero))
        return;
    if (!opensNumber(*chars, begin) || (end < chars->size() && isLatinLetter(chars->at(end))))
        return;
    for (qsizetype k = begin; k < end; ++k) {
        if (mayBeZero(chars->at(k)))
            setText(&(*chars)[k], u"0"_s, changed);
    }
}

void readNumbers(QList<RapidRecChar> *chars, bool *changed)
{
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= chars->size(); ++i) {
        if (i < chars->size() && inNumber(chars->at(i)))
            continue;
        if (i > begin)
            zeroRun(chars, begin, i, changed);
        begin = i + 1;
    }
}

bool isApostrophe(const RapidRecChar &c)
{
    return c.text == u"'"_s || c.text == u"’"_s;
}

// Letters and digits, and an apostrophe between letters ("isn't").
bool isWordChar(const QList<RapidRecChar> &chars, qsizetype i)
{
    const RapidRecChar &c = chars.at(i);
    if (isLatinLetter(c) || isDigit(c))
        return true;
    return isApostrophe(c) && i > 0 && i + 1 < chars.size() && isLatinLetter(chars.at(i - 1))
           && isLatinLetter(chars.at(i + 1));
}

QString spelling(const QList<RapidRecChar> &chars, qsizetype begin, qsizetype end)
{
    QString word;
    for (qsizetype k = begin; k < end; ++k)
        word += chars.at(k).text;
    return word;
}

// A runner-up that is the letter in the other case is left to the word's
// capitals: the list spells names with a capital that code writes small
// ("linux").
bool isRivalTried(const RapidRecChar &c)
{
    if (c.rival.size() != 1 || !rapidIsAlphabetLetterOrDigit(c.rival.at(0)) || c.rivalScore < kMinWordRivalScore)
        return false;
    return c.rival.at(0).toLower() != charOf(c).toLower();
}

bool isNumber(const QString &word)
{
    return std::all_of(word.cbegin(), word.cend(), [](QChar u) { return u >= u'0' && u <= u'9'; });
}

// Every choice of the runners-up, fewest first, of those the higher scored first.
QList<unsigned> choicesInOrder(const QList<double> &scores)
{
    QList<unsigned> choices((1u << scores.size()) - 1);
    std::iota(choices.begin(), choices.end(), 1u);
    const auto weight = [&](unsigned choice) {
        double sum = 0.0;
        for (qsizetype k = 0; k < scores.size(); ++k)
            sum += (choice >> k & 1u) ? scores.at(k) : 0.0;
        return sum;
    };
    std::stable_sort(choices.begin(), choices.end(), [&](unsigned a, unsigned b) {
        const int na = qPopulationCount(a);
        const int nb = qPopulationCount(b);
        return na != nb ? na < nb : weight(a) > weight(b);
    });
    return choices;
}

void spellWord(QList<RapidRecChar> *chars, qsizetype begin, qsizetype end, const RapidWordList &words,
               bool *changed)
{
    const QString read = spelling(*chars, begin, end);
    if (end - begin < 2 || words.contains(read))
        return;
    const bool numberOnly = end - begin < kMinListedWordChars;
    QList<qsizetype> tried;
    for (qsizetype k = begin; k < end; ++k) {
        if (isRivalTried(chars->at(k)))
            tried.append(k);
    }
    if (tried.isEmpty())
        return;
    std::stable_sort(tried.begin(), tried.end(),
                     [&](qsizetype a, qsizetype b) { return chars->at(a).rivalScore > chars->at(b).rivalScore; });
    tried.resize(std::min<qsizetype>(tried.size(), kMaxRivalsTried));
    QList<double> scores;
    for (qsizetype k : std::as_const(tried))
        scores.append(chars->at(k).rivalScore);
    for (unsigned choice : choicesInOrder(scores)) {
        QString word = read;
        for (qsizetype j = 0; j < tried.size(); ++j) {
            if (choice >> j & 1u)
                word[tried.at(j) - begin] = chars->at(tried.at(j)).rival.at(0);
        }
        if ((numberOnly && !isNumber(word)) || !words.contains(word))
            continue;
        for (qsizetype j = 0; j < tried.size(); ++j) {
            if (choice >> j & 1u)
                std::swap((*chars)[tried.at(j)].text, (*chars)[tried.at(j)].rival);
        }
        *changed = true;
        return;
    }
}

void readByWordList(QList<RapidRecChar> *chars, const RapidWordList &words, bool *changed)
{
    if (!words.isLoaded())
        return;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= chars->size(); ++i) {
        if (i < chars->size() && isWordChar(*chars, i))
            continue;
        if (i > begin)
            spellWord(chars, begin, i, words, changed);
        begin = i + 1;
    }
}

} // namespace

void readRapidWordShapes(RapidRecResult *rec, const RapidWordList &words)
{
    bool changed = false;
    readCapitalWords(&rec->chars, &changed);
    readNumbers(&rec->chars, &changed);
    readByWordList(&rec->chars, words, &changed);
    if (changed)
        rec->text = rapidRecText(rec->chars);
}

} // namespace kelopane::ocr_rapid

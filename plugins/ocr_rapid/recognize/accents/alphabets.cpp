/*
 * Tells which marks a language's alphabet puts on a letter, and joins a base letter and a mark
 * into one letter or splits it again. The letters come from a constant table in lower case, and
 * capitals are derived from it on request. Splitting and joining use Unicode normalisation, except
 * for the barred letters, which have a table of their own.
 */
#include "recognize/accents/alphabets.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// Each language's letters beyond a to z, in lower case as its orthography
// writes them (and Spanish its opening signs); capitals follow by case mapping.
const QHash<QString, QString> &alphabets()
{
    static const QHash<QString, QString> table{
        {u"ca"_s, u"àçèéíïòóúü"_s},
        {u"cs"_s, u"áčďéěíňóřšťúůýž"_s},
        {u"da"_s, u"æøåé"_s},
        {u"de"_s, u"äöüß"_s},
        {u"es"_s, u"áéíñóúü¿¡"_s},
        {u"fr"_s, u"àâæçéèêëîïôœùûüÿ"_s},
        {u"hu"_s, u"áéíóöőúüű"_s},
        {u"it"_s, u"àèéìíîòóùú"_s},
        {u"nb"_s, u"æøåéèêóòô"_s},
        {u"nl"_s, u"áéèëïóöü"_s},
        {u"nn"_s, u"æøåéèêóòô"_s},
        {u"pl"_s, u"ąćęłńóśźż"_s},
        {u"pt"_s, u"áâãàçéêíóôõú"_s},
        {u"ro"_s, u"ăâîșțşţ"_s},
        {u"sk"_s, u"áäčďéíĺľňóôŕšťúýž"_s},
        {u"sv"_s, u"åäöé"_s},
        {u"tr"_s, u"çğıöşü"_s},
    };
    return table;
}

// Capitals that case mapping does not give: Turkish writes the capital of i
// with its dot, and I is the capital of its dotless ı.
const QHash<QString, QString> &capitalsBeyondCaseMapping()
{
    static const QHash<QString, QString> table{{u"tr"_s, u"İ"_s}};
    return table;
}

// The letters the table holds for one language.
QString lettersOf(const QString &language)
{
    // The key is the bare code: "de" finds its letters, while "de_DE" or a language without a row,
    // such as "en", gives an empty string and so no marks.
    return alphabets().value(language) + capitalsBeyondCaseMapping().value(language);
}

struct Combining
{
    RapidMark mark;
    char16_t codePoint;
};

// Searched by mark and by code point, so the pairs must stay one to one. Stroke has no row here;
// kBarred serves it.
constexpr Combining kCombining[] = {
    {RapidMark::Acute, 0x0301},      {RapidMark::Grave, 0x0300},   {RapidMark::Circumflex, 0x0302},
    {RapidMark::Caron, 0x030C},      {RapidMark::Breve, 0x0306},   {RapidMark::Diaeresis, 0x0308},
    {RapidMark::Tilde, 0x0303},      {RapidMark::Ring, 0x030A},    {RapidMark::DotAbove, 0x0307},
    {RapidMark::Macron, 0x0304},     {RapidMark::DoubleAcute, 0x030B}, {RapidMark::Cedilla, 0x0327},
    {RapidMark::Ogonek, 0x0328},     {RapidMark::CommaBelow, 0x0326},
};

// The barred letters have no decomposition.
struct Barred
{
    char16_t base;
    char16_t letter;
};
constexpr Barred kBarred[] = {{u'l', u'ł'}, {u'L', u'Ł'}, {u'o', u'ø'}, {u'O', u'Ø'}, {u'd', u'đ'}, {u'D', u'Đ'}};

QChar combiningOf(RapidMark mark)
{
    for (const Combining &c : kCombining)
        if (c.mark == mark)
            return QChar(c.codePoint);
    return {};
}

bool markOf(QChar combining, RapidMark *mark)
{
    for (const Combining &c : kCombining)
        if (QChar(c.codePoint) == combining) {
            *mark = c.mark;
            return true;
        }
    return false;
}

// The base letter and mark of one marked letter, false for a letter with none
// or with more than one.
bool decompose(QChar letter, QChar *base, RapidMark *mark)
{
    // Checked first because normalising leaves ł whole, and the size test below would then take it
    // for unmarked.
    for (const Barred &b : kBarred)
        if (QChar(b.letter) == letter) {
            *base = QChar(b.base);
            *mark = RapidMark::Stroke;
            return true;
        }
    const QString parts = QString(letter).normalized(QString::NormalizationForm_D);
    // é splits into e and U+0301 and passes; ß and æ stay one unit and fail. The base is written
    // after markOf succeeds, so a false return leaves both outputs untouched.
    return parts.size() == 2 && markOf(parts.at(1), mark) && (*base = parts.at(0), true);
}

} // namespace

bool rapidMarkIsBelow(RapidMark mark)
{
    return mark == RapidMark::Cedilla || mark == RapidMark::Ogonek || mark == RapidMark::CommaBelow;
}

QStringList rapidAlphabetLanguages()
{
    QStringList languages = alphabets().keys();
    // QHash keeps its keys in no fixed order.
    languages.sort();
    return languages;
}

QString rapidMarkedLetter(QChar base, RapidMark mark)
{
    if (mark == RapidMark::Stroke) {
        for (const Barred &b : kBarred)
            if (QChar(b.base) == base)
                return QString(QChar(b.letter));
        return {};
    }
    // e with Acute becomes the single é; q with Acute has no composed form, stays two units and
    // gives an empty string.
    const QString composed = (QString(base) + combiningOf(mark)).normalized(QString::NormalizationForm_C);
    return composed.size() == 1 ? composed : QString();
}

QList<RapidMark> rapidMarksOn(QChar base, const QStringList &languages)
{
    QList<RapidMark> marks;
    const QChar lowerBase = base.toLower();
    // For o in German and then Hungarian this gives Diaeresis, Acute, DoubleAcute; the second ö
    // adds nothing.
    for (const QString &language : languages) {
        for (const QChar letter : lettersOf(language)) {
            QChar letterBase;
            RapidMark mark;
            // Bases are compared without case, so the letter must also compose in the caller's
            // case: Turkish İ offers DotAbove for I, but not for i, which has no composed form
            // with that dot.
            if (decompose(letter, &letterBase, &mark) && letterBase.toLower() == lowerBase && !marks.contains(mark)
                && !rapidMarkedLetter(base, mark).isEmpty())
                marks.append(mark);
        }
    }
    return marks;
}

QString rapidLettersWith(RapidMark mark, const QStringList &languages)
{
    QString letters;
    for (const QChar letter : rapidMarkedLetters(languages)) {
        QChar base;
        RapidMark itsMark;
        if (decompose(letter, &base, &itsMark) && itsMark == mark)
            letters += letter;
    }
    return letters;
}

QString rapidMarkedLetters(const QStringList &languages)
{
    QString letters;
    for (const QString &language : languages)
        for (const QChar letter : lettersOf(language)) {
            if (!letters.contains(letter))
                letters += letter;
            // ß becomes the two letters SS and ı becomes plain I; the tests on size and 0x7F keep
            // both out.
            const QString upper = QString(letter).toUpper();
            if (upper.size() == 1 && upper.at(0).unicode() > 0x7F && !letters.contains(upper))
                letters += upper;
        }
    return letters;
}

} // namespace kelopane::ocr_rapid

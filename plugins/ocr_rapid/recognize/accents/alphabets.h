#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelopane::ocr_rapid {

// The marks European alphabets put on or under a Latin letter, and the bar
// drawn through one (ł, ø, đ).
enum class RapidMark {
    Acute,
    Grave,
    Circumflex,
    Caron,
    Breve,
    Diaeresis,
    Tilde,
    Ring,
    DotAbove,
    Macron,
    DoubleAcute,
    Cedilla,
    Ogonek,
    CommaBelow,
    Stroke,
};

// Whether the mark sits under the letter's baseline rather than above its body.
bool rapidMarkIsBelow(RapidMark mark);

// The languages whose alphabets the table holds, by their ISO 639-1 codes.
QStringList rapidAlphabetLanguages();

// The letter `base` with `mark`, composed (NFC) into one code point; empty
// where no alphabet writes that letter as one.
QString rapidMarkedLetter(QChar base, RapidMark mark);

// The marks the alphabets of `languages` put on `base`, in the table's order.
QList<RapidMark> rapidMarksOn(QChar base, const QStringList &languages);

// The letters of `languages` that carry `mark`, in both cases.
QString rapidLettersWith(RapidMark mark, const QStringList &languages);

// The letters of `languages` that carry a mark or are no plain Latin letter
// (ß, æ, œ, ı), in both cases, and the opening signs ¿ and ¡ where written.
QString rapidMarkedLetters(const QStringList &languages);

} // namespace kelopane::ocr_rapid

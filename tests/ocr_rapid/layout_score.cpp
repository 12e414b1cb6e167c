#include "layout_score.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

#include <algorithm>

namespace {

QList<uint> withoutWhitespace(const QString &text)
{
    QList<uint> out;
    for (uint c : text.toUcs4()) {
        if (!QChar::isSpace(c))
            out << c;
    }
    return out;
}

template <typename T>
qsizetype editDistance(const QList<T> &a, const QList<T> &b)
{
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

qsizetype characterEdits(const QString &expected, const QString &actual)
{
    return editDistance(withoutWhitespace(expected), withoutWhitespace(actual));
}

qsizetype textEdits(const QString &expected, const QString &actual)
{
    return editDistance(expected.toUcs4(), actual.toUcs4());
}

qsizetype wordEdits(const QStringList &expected, const QStringList &actual)
{
    return editDistance(QList<QString>(expected), QList<QString>(actual));
}

qsizetype printedCharacters(const QString &text)
{
    return withoutWhitespace(text).size();
}

double characterAccuracy(const QString &expected, const QString &actual)
{
    const qsizetype length = printedCharacters(expected);
    if (length == 0)
        return printedCharacters(actual) == 0 ? 1.0 : 0.0;
    return std::max(0.0, 1.0 - double(characterEdits(expected, actual)) / double(length));
}

double wordAccuracy(const QString &expected, const QString &actual)
{
    const QStringList a = expected.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    const QStringList b = actual.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    if (a.isEmpty())
        return b.isEmpty() ? 1.0 : 0.0;
    return std::max(0.0, 1.0 - double(wordEdits(a, b)) / double(a.size()));
}

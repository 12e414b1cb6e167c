#include "token_pages.h"
#include "rendered_page.h"

#include <QFontMetrics>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

using kelopane::testing::PageLook;
using kelopane::testing::pixelFont;
using kelopane::testing::stackedLines;
using kelopane::testing::textPage;

namespace token_pages {

namespace {

// Each kind appears this many times on every page: 30 pages give 120 cases.
constexpr int kTimesPerPage = 4;
// Tokens per line, with plain words around them.
constexpr int kTokensPerLine = 2;
// Line pitch and page margin, in font pixel sizes.
constexpr double kLinePitch = 1.9;
constexpr double kMargin = 2.0;

using Random = QRandomGenerator;

int pick(Random *r, int n)
{
    return int(r->bounded(n));
}

template<typename T>
const T &oneOf(Random *r, const QList<T> &list)
{
    return list.at(pick(r, int(list.size())));
}

// A made-up word of two to four letters' syllables, so that no word is
// known to either engine's dictionary.
QString syllables(Random *r, int minCount, int maxCount)
{
    static const QStringList onsets{u"b"_s, u"c"_s, u"d"_s, u"f"_s, u"g"_s, u"h"_s, u"j"_s, u"k"_s, u"l"_s,
                                    u"m"_s, u"n"_s, u"p"_s, u"r"_s, u"s"_s, u"t"_s, u"v"_s, u"w"_s, u"z"_s,
                                    u"br"_s, u"st"_s, u"tr"_s, u"pl"_s, u"gr"_s, u"sh"_s, u"ch"_s, u"qu"_s};
    static const QStringList vowels{u"a"_s, u"e"_s, u"i"_s, u"o"_s, u"u"_s, u"y"_s, u"ea"_s, u"ou"_s, u"ai"_s};
    static const QStringList codas{u""_s, u""_s, u""_s, u"n"_s, u"r"_s, u"s"_s, u"t"_s, u"l"_s, u"x"_s, u"ck"_s};
    QString word;
    const int count = minCount + pick(r, maxCount - minCount + 1);
    for (int i = 0; i < count; ++i)
        word += oneOf(r, onsets) + oneOf(r, vowels) + oneOf(r, codas);
    return word;
}

QString plainWord(Random *r)
{
    QString word = syllables(r, 1, 3);
    if (pick(r, 5) == 0)
        word[0] = word.at(0).toUpper();
    return word;
}

QString digits(Random *r, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + pick(r, 10));
    return s;
}

QString twoDigits(Random *r, int below)
{
    return u"%1"_s.arg(pick(r, below), 2, 10, QChar(u'0'));
}

QString domain(Random *r)
{
    static const QStringList tlds{u"com"_s, u"org"_s, u"net"_s, u"de"_s, u"io"_s, u"dev"_s, u"fr"_s, u"co.uk"_s,
                                  u"app"_s, u"info"_s};
    QString name = pick(r, 3) == 0 ? u"www."_s : QString();
    name += syllables(r, 1, 3);
    if (pick(r, 3) == 0)
        name += (pick(r, 2) ? u"-"_s : u"."_s) + syllables(r, 1, 2);
    if (pick(r, 5) == 0)
        name += digits(r, 1);
    return name + u'.' + oneOf(r, tlds);
}

QString pathSegment(Random *r)
{
    switch (pick(r, 5)) {
    case 0:
        return syllables(r, 1, 2) + u'-' + syllables(r, 1, 2);
    case 1:
        return syllables(r, 1, 2) + u'_' + syllables(r, 1, 2);
    case 2:
        return syllables(r, 1, 2) + digits(r, 1 + pick(r, 2));
    default:
        return syllables(r, 1, 3);
    }
}

QString fileName(Random *r)
{
    static const QStringList extensions{u"txt"_s, u"png"_s, u"json"_s, u"cpp"_s, u"h"_s, u"md"_s, u"yaml"_s,
                                        u"tar.gz"_s, u"py"_s, u"html"_s};
    return pathSegment(r) + u'.' + oneOf(r, extensions);
}

QString url(Random *r)
{
    QString s = pick(r, 4) == 0 ? u"http://"_s : u"https://"_s;
    s += domain(r);
    if (pick(r, 5) == 0)
        s += u':' + QString::number(1000 + pick(r, 9000));
    const int segments = pick(r, 4);
    for (int i = 0; i < segments; ++i)
        s += u'/' + pathSegment(r);
    if (pick(r, 3) == 0)
        s += u'/' + fileName(r);
    if (pick(r, 4) == 0) {
        s += u'?' + syllables(r, 1, 2) + u'=' + pathSegment(r);
        if (pick(r, 2))
            s += u'&' + syllables(r, 1, 1) + u'=' + digits(r, 1 + pick(r, 3));
    }
    if (pick(r, 6) == 0)
        s += u'#' + pathSegment(r);
    if (pick(r, 6) == 0)
        s.remove(0, s.indexOf(u"//"_s) + 2);
    return s;
}

QString email(Random *r)
{
    QString name = syllables(r, 1, 2);
    switch (pick(r, 4)) {
    case 0:
        name += u'.' + syllables(r, 1, 2);
        break;
    case 1:
        name += u'_' + syllables(r, 1, 2);
        break;
    case 2:
        name += digits(r, 2);
        break;
    default:
        break;
    }
    return name + u'@' + domain(r);
}

QString path(Random *r)
{
    static const QStringList roots{u"/"_s, u"~/"_s, u"./"_s, u"../"_s, u""_s, u"/usr/"_s, u"/etc/"_s};
    QString s = oneOf(r, roots);
    const int segments = 1 + pick(r, 3);
    for (int i = 0; i < segments; ++i)
        s += pathSegment(r) + u'/';
    if (pick(r, 4) == 0)
        return s;
    return s + fileName(r);
}

QString time(Random *r)
{
    QString s = twoDigits(r, 24) + u':' + twoDigits(r, 60);
    if (pick(r, 2))
        s += u':' + twoDigits(r, 60);
    return s;
}

QString date(Random *r)
{
    const QString year = QString::number(1990 + pick(r, 40));
    const QString month = u"%1"_s.arg(1 + pick(r, 12), 2, 10, QChar(u'0'));
    const QString day = u"%1"_s.arg(1 + pick(r, 28), 2, 10, QChar(u'0'));
    switch (pick(r, 3)) {
    case 0:
        return year + u'-' + month + u'-' + day;
    case 1:
        return day + u'.' + month + u'.' + year;
    default:
        return month + u'/' + day + u'/' + year;
    }
}

QString version(Random *r)
{
    static const QStringList suffixes{u"-rc1"_s, u"-beta.2"_s, u"-alpha"_s, u"+build.7"_s, u"-dev"_s};
    QString s = QString::number(pick(r, 20)) + u'.' + QString::number(pick(r, 30));
    if (pick(r, 3))
        s += u'.' + QString::number(pick(r, 100));
    if (pick(r, 4) == 0)
        s += oneOf(r, suffixes);
    switch (pick(r, 4)) {
    case 0:
        return u'v' + s;
    case 1: {
        QString name = syllables(r, 1, 2);
        name[0] = name.at(0).toUpper();
        return name + u'/' + s;
    }
    default:
        return s;
    }
}

QString price(Random *r)
{
    const int whole = pick(r, 3) == 0 ? 1000 + pick(r, 9000) : pick(r, 1000);
    QString amount = QString::number(whole);
    if (whole >= 1000)
        amount.insert(amount.size() - 3, u',');
    amount += u'.' + twoDigits(r, 100);
    switch (pick(r, 4)) {
    case 0:
        return u'$' + amount;
    case 1:
        return u"€"_s + amount;
    case 2:
        return u"£"_s + amount;
    default:
        return amount + u"€"_s;
    }
}

QString identifier(Random *r)
{
    switch (pick(r, 7)) {
    case 0:
        return syllables(r, 1, 2) + u'_' + syllables(r, 1, 2) + (pick(r, 2) ? u'_' + syllables(r, 1, 1) : QString());
    case 1: {
        QString second = syllables(r, 1, 2);
        second[0] = second.at(0).toUpper();
        return syllables(r, 1, 2) + second;
    }
    case 2:
        return syllables(r, 1, 2) + u'-' + syllables(r, 1, 2) + u'-' + syllables(r, 1, 2);
    case 3:
        return (syllables(r, 1, 2) + u'_' + syllables(r, 1, 2)).toUpper();
    case 4:
        return u'#' + digits(r, 2 + pick(r, 4));
    case 5:
        return u'@' + syllables(r, 1, 2) + digits(r, pick(r, 3));
    default: {
        static const QString hex = u"0123456789abcdef"_s;
        QString s;
        for (int i = 0; i < 7; ++i)
            s += hex.at(pick(r, 16));
        return s;
    }
    }
}

QString code(Random *r)
{
    const QString a = syllables(r, 1, 2);
    const QString b = syllables(r, 1, 2);
    const QString n = QString::number(pick(r, 100));
    switch (pick(r, 8)) {
    case 0:
        return a + u'(' + b + u", "_s + n + u')';
    case 1:
        return a + u'[' + b + u"] = "_s + n + u';';
    case 2:
        return a + u" += "_s + n + u';';
    case 3:
        return a + u" == "_s + b;
    case 4:
        return u"if ("_s + a + u" != "_s + n + u") {"_s;
    case 5:
        return u'{' + a + u": "_s + n + u'}';
    case 6:
        return a + u"->"_s + b + u"()"_s;
    default:
        return a + u" && !"_s + b;
    }
}

QString quoted(Random *r)
{
    const QString words = syllables(r, 1, 2) + (pick(r, 2) ? u' ' + syllables(r, 1, 2) : QString());
    switch (pick(r, 4)) {
    case 0:
        return u'"' + words + u'"';
    case 1:
        return u'\'' + words + u'\'';
    case 2:
        return u"“"_s + words + u"”"_s;
    default:
        return u"‘"_s + words + u"’"_s;
    }
}

QString dashed(Random *r)
{
    const QString a = syllables(r, 1, 2);
    const QString b = syllables(r, 1, 2);
    switch (pick(r, 4)) {
    case 0:
        return a + u'-' + b;
    case 1:
        return a + u" – "_s + b;
    case 2:
        return a + u"—"_s + b;
    default:
        return a + u" - "_s + b;
    }
}

QString bullet(Random *r)
{
    static const QStringList marks{u"•"_s, u"-"_s, u"*"_s, u"1."_s, u"2)"_s, u"a."_s, u"[x]"_s};
    return oneOf(r, marks) + u' ' + plainWord(r) + u' ' + plainWord(r);
}

struct Kind
{
    QString name;
    std::function<QString(Random *)> make;
    // A list item starts its line.
    bool opensLine = false;
};

const QList<Kind> &kinds()
{
    static const QList<Kind> all{
        {u"URL"_s, url},         {u"e-mail"_s, email},        {u"path"_s, path},     {u"time"_s, time},
        {u"date"_s, date},       {u"version"_s, version},     {u"price"_s, price},   {u"identifier"_s, identifier},
        {u"code"_s, code},       {u"quoted"_s, quoted},       {u"dashed"_s, dashed}, {u"bullet"_s, bullet, true},
    };
    return all;
}

QString plainWords(Random *r, int minCount, int maxCount)
{
    QStringList words;
    const int count = minCount + pick(r, maxCount - minCount + 1);
    for (int i = 0; i < count; ++i)
        words << plainWord(r);
    return words.join(u' ');
}

// Lines of plain words with the page's tokens among them, the tokens in an
// order shuffled by the generator, a list item always first on its line.
void pageLines(Random *r, QStringList *lines, QList<Token> *tokens)
{
    QList<int> order;
    for (int i = 0; i < int(kinds().size()); ++i)
        for (int k = 0; k < kTimesPerPage; ++k)
            order << i;
    std::shuffle(order.begin(), order.end(), *r);
    std::stable_partition(order.begin(), order.end(), [](int i) { return kinds().at(i).opensLine; });
    // A list item at the head of every line that holds one, the other tokens spread among them.
    QList<QList<int>> byLine((order.size() + kTokensPerLine - 1) / kTokensPerLine);
    qsizetype line = 0;
    for (int i : order) {
        byLine[line].append(i);
        line = (line + 1) % byLine.size();
    }
    for (const QList<int> &kindsOfLine : std::as_const(byLine)) {
        QStringList parts;
        for (int i : kindsOfLine) {
            const Kind &kind = kinds().at(i);
            const QString text = kind.make(r);
            tokens->append({kind.name, text});
            if (!kind.opensLine)
                parts << plainWords(r, 1, 3);
            parts << text;
        }
        parts << plainWords(r, 0, 2);
        parts.removeAll(QString());
        lines->append(parts.join(u' '));
    }
}

struct Typeface
{
    QString family;
    QString label;
};

Page drawnPage(Random *r, const Typeface &face, int pixelSize, bool dark)
{
    Page page;
    pageLines(r, &page.lines, &page.tokens);
    const QFont font = pixelFont(face.family, pixelSize);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : std::as_const(page.lines))
        width = std::max(width, metrics.horizontalAdvance(line));
    const int margin = int(kMargin * pixelSize);
    const int pitch = int(kLinePitch * pixelSize);
    const QSize size(width + 2 * margin, int(page.lines.size()) * pitch + 2 * margin);
    const PageLook look = dark ? PageLook{QColor(0x1e, 0x1f, 0x24), QColor(0xd8, 0xda, 0xde)}
                               : PageLook{QColor(0xfb, 0xfb, 0xf8), QColor(0x20, 0x22, 0x28)};
    page.image = textPage(size, stackedLines(page.lines, QPoint(margin, margin), pitch), font, look);
    const QString lookName = dark ? u"dark"_s : u"light"_s;
    page.family = face.label + u' ' + lookName;
    page.name = u"%1 %2 px %3"_s.arg(face.label).arg(pixelSize).arg(lookName);
    return page;
}

} // namespace

QStringList tokenKinds()
{
    QStringList names;
    for (const Kind &kind : kinds())
        names << kind.name;
    return names;
}

QList<Page> tokenPages(quint32 seed)
{
    Random random(seed);
    const QList<Typeface> faces{{u"DejaVu Sans"_s, u"sans"_s},
                                {u"DejaVu Serif"_s, u"serif"_s},
                                {u"DejaVu Sans Mono"_s, u"mono"_s}};
    const QList<int> sizes{12, 14, 17, 22, 30};
    QList<Page> pages;
    for (const Typeface &face : faces)
        for (int size : sizes)
            for (bool dark : {false, true})
                pages << drawnPage(&random, face, size, dark);
    return pages;
}

} // namespace token_pages

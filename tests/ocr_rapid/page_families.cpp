#include "page_families.h"
#include "rendered_page.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

using kelopane::testing::blankPage;
using kelopane::testing::drawTexts;
using kelopane::testing::onBaseline;
using kelopane::testing::PageLook;
using kelopane::testing::PageText;
using kelopane::testing::pixelFont;
using kelopane::testing::stackedLines;
using kelopane::testing::textPage;

namespace page_families {

namespace {

const PageLook kLook{QColor(0xf6, 0xf6, 0xf3), QColor(0x1c, 0x1c, 0x24)};
const QString kSans = u"DejaVu Sans"_s;
const QString kSerif = u"DejaVu Serif"_s;

const QStringList kWords = {
    u"report"_s, u"quarter"_s, u"revenue"_s, u"grew"_s, u"costs"_s, u"stayed"_s, u"flat"_s, u"file"_s, u"edit"_s,
    u"view"_s, u"settings"_s, u"window"_s, u"select"_s, u"open"_s, u"save"_s, u"close"_s, u"history"_s, u"network"_s,
    u"server"_s, u"client"_s, u"request"_s, u"answer"_s, u"error"_s, u"warning"_s, u"notice"_s, u"update"_s,
    u"install"_s, u"package"_s, u"version"_s, u"release"_s, u"build"_s, u"test"_s, u"morning"_s, u"evening"_s,
    u"Monday"_s, u"Friday"_s, u"January"_s, u"October"_s, u"river"_s, u"mountain"_s, u"garden"_s, u"kitchen"_s,
    u"quick"_s, u"brown"_s, u"fox"_s, u"jumps"_s, u"over"_s, u"lazy"_s, u"dog"_s, u"seven"_s, u"large"_s, u"boxes"_s,
    u"arrived"_s, u"before"_s, u"noon"_s, u"market"_s, u"price"_s, u"total"_s, u"amount"_s, u"balance"_s, u"account"_s,
    u"invoice"_s, u"order"_s, u"number"_s, u"customer"_s, u"Paris"_s, u"London"_s, u"Berlin"_s, u"Tokyo"_s,
    u"meeting"_s, u"agenda"_s, u"minutes"_s, u"project"_s, u"deadline"_s, u"review"_s, u"document"_s, u"page"_s,
    u"table"_s, u"figure"_s, u"chapter"_s, u"section"_s, u"summary"_s, u"details"_s, u"options"_s, u"display"_s,
};

QString token(QRandomGenerator *random)
{
    const int kind = random->bounded(10);
    if (kind == 0)
        return QString::number(random->bounded(10, 9999));
    if (kind == 1)
        return u"%1.%2"_s.arg(random->bounded(1, 99)).arg(random->bounded(10, 99));
    QString word = kWords.at(random->bounded(int(kWords.size())));
    if (kind == 2)
        word += QLatin1Char(',');
    else if (kind == 3)
        word += QLatin1Char(':');
    else if (kind == 4)
        word[0] = word.at(0).toUpper();
    return word;
}

// The line's ink exactly, without any margin.
QImage tightLine(const QString &text, const QFont &font)
{
    const QRect ink = QFontMetrics(font).tightBoundingRect(text);
    return textPage(ink.size(), {onBaseline(text, -ink.topLeft(), font)}, font, kLook);
}

// Lines whose ink touches the top, the left, the right and the bottom edge.
QImage edgePage(const QSize &size, const QStringList &lines, const QFont &font)
{
    const QFontMetrics metrics(font);
    const int step = (size.height() - metrics.height()) / (lines.size() - 1);
    QList<PageText> texts;
    for (int i = 0; i < lines.size(); ++i) {
        const QRect ink = metrics.tightBoundingRect(lines.at(i));
        const bool right = i % 2 == 1;
        const int x = right ? size.width() - 1 - ink.right() : -ink.left();
        int baseline = -ink.top() + i * step;
        if (i == lines.size() - 1)
            baseline = size.height() - 1 - ink.bottom();
        texts << onBaseline(lines.at(i), QPoint(x, baseline), font);
    }
    return textPage(size, texts, font, kLook);
}

// Lines left-aligned from (left, top), pitch apart, the whole page turned by
// angle degrees (clockwise) about its centre.
QImage linesImage(const QSize &size, const QStringList &lines, const QFont &font, int left, int top, int pitch,
                  double angle = 0.0)
{
    QImage image = blankPage(size, kLook);
    drawTexts(&image, stackedLines(lines, QPoint(left, top), pitch), font, kLook.ink, angle);
    return image;
}

Page linesPage(const QString &family, const QString &name, const QSize &size, const QStringList &lines,
               const QFont &font, int left, int top, int pitch, double angle = 0.0)
{
    return {family, name, linesImage(size, lines, font, left, top, pitch, angle), lines, {}};
}

Page twoColumnPage(const QString &name, const QSize &size, int rows, int pixelSize, quint32 seed)
{
    const QStringList left = sampleLines(rows, 28, seed);
    const QStringList right = sampleLines(rows, 28, seed + 1);
    const int pitch = pixelSize * 2;
    const QPoint leftTop(pixelSize * 2, pixelSize * 2);
    const QPoint rightTop(size.width() / 2 + pixelSize * 2, leftTop.y());
    const QImage image = textPage(size, stackedLines(left, leftTop, pitch) + stackedLines(right, rightTop, pitch),
                                  pixelFont(kSans, pixelSize), kLook);
    QStringList rowsText;
    for (int i = 0; i < rows; ++i)
        rowsText << left.at(i) + QLatin1Char(' ') + right.at(i);
    return {u"two columns"_s, name, image, rowsText, left + right};
}

Page headlinePage(const QString &name, const QSize &size, int headlineSize, int bodySize, int bodyLines,
                  quint32 seed)
{
    const QString headline = u"Annual Report"_s;
    const QStringList body = sampleLines(bodyLines, size.width() / bodySize, seed);
    QImage image = linesImage(size, body, pixelFont(kSans, bodySize), bodySize * 3, headlineSize * 2, bodySize * 2);
    drawTexts(&image, {{headline, QPoint(bodySize * 3, headlineSize / 4)}}, pixelFont(kSans, headlineSize), kLook.ink);
    return {u"headline and body"_s, name, image, QStringList{headline} + body, {}};
}

Page tightPage(const QString &name, const QString &text, const QFont &font)
{
    return {u"tight line"_s, name, tightLine(text, font), {text}, {}};
}

Page tiltedPage(double angle, const QSize &size, int lineCount, int characters, int pixelSize, quint32 seed)
{
    const QStringList lines = sampleLines(lineCount, characters, seed);
    const QString name = u"%1 degrees"_s.arg(angle);
    return linesPage(u"tilted %1 degrees"_s.arg(std::abs(angle)), name, size, lines,
                     pixelFont(kSans, pixelSize), size.width() / 6, size.height() / 6, pixelSize * 2, angle);
}

} // namespace

QStringList sampleLines(int count, int characters, quint32 seed)
{
    QRandomGenerator random(seed);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line = token(&random);
        while (line.size() < characters)
            line += QLatin1Char(' ') + token(&random);
        lines << line;
    }
    return lines;
}

QList<Page> testPages()
{
    QList<Page> pages;
    pages << linesPage(u"small text on 4K"_s, u"14 px, far corner"_s, QSize(3840, 2160),
                       sampleLines(3, 90, 11), pixelFont(kSans, 14), 2900, 1700, 22);
    pages << linesPage(u"small text on 4K"_s, u"14 px across a seam"_s,
                       QSize(3840, 2160), sampleLines(3, 180, 12), pixelFont(kSans, 14), 300, 820, 22);
    pages << headlinePage(u"full HD"_s, QSize(1920, 1080), 140, 16, 3, 21);
    pages << tightPage(u"sans 18 px"_s, sampleLines(1, 30, 31).first(), pixelFont(kSans, 18));
    pages << tightPage(u"serif 36 px"_s, sampleLines(1, 24, 32).first(), pixelFont(kSerif, 36));
    pages << Page{u"text touching every edge"_s, u"four edges"_s,
                  edgePage(QSize(900, 260), sampleLines(4, 30, 41), pixelFont(kSans, 24)), sampleLines(4, 30, 41), {}};
    for (const double angle : {3.0, -6.0, 10.0})
        pages << tiltedPage(angle, QSize(1280, 720), 4, 48, 22, 51);
    pages << twoColumnPage(u"three rows"_s, QSize(1400, 300), 3, 22, 61);
    return pages;
}

QList<Page> benchmarkPages()
{
    QList<Page> pages;
    QStringList twoBlocks = sampleLines(24, 150, 101);
    {
        QImage image = linesImage(QSize(3840, 2160), twoBlocks.mid(0, 12), pixelFont(kSans, 14), 60, 80, 24);
        const QImage second = linesImage(QSize(2100, 320), twoBlocks.mid(12), pixelFont(kSans, 14), 0, 0, 24);
        QPainter(&image).drawImage(QPoint(1700, 1200), second);
        pages << Page{u"small text on 4K"_s, u"14 px, two blocks"_s, image, twoBlocks, {}};
    }
    pages << linesPage(u"full HD, 10 px text"_s, u"20 lines"_s, QSize(1920, 1080),
                       sampleLines(20, 160, 111), pixelFont(kSans, 10), 40, 40, 16);
    pages << linesPage(u"full HD, 13 px text"_s, u"20 lines"_s, QSize(1920, 1080),
                       sampleLines(20, 130, 121), pixelFont(kSans, 13), 40, 40, 21);
    pages << linesPage(u"full HD, 22 px text"_s, u"30 lines"_s, QSize(1920, 1080),
                       sampleLines(30, 80, 131), pixelFont(kSans, 22), 48, 18, 35);
    pages << linesPage(u"300-dpi page scan"_s, u"serif 42 px"_s, QSize(2560, 3300),
                       sampleLines(36, 60, 141), pixelFont(kSerif, 42), 220, 260, 76);
    pages << headlinePage(u"full HD"_s, QSize(1920, 1080), 140, 16, 12, 151);
    pages << headlinePage(u"4K"_s, QSize(3840, 2160), 420, 18, 20, 152);
    const QStringList tight = sampleLines(12, 36, 161);
    for (int i = 0; i < tight.size(); ++i)
        pages << tightPage(u"line %1"_s.arg(i + 1), tight.at(i),
                           pixelFont(i % 2 ? kSerif : kSans, 16 + 4 * (i % 6)));
    const QStringList edgeLines = sampleLines(6, 44, 171);
    pages << Page{u"text touching every edge"_s, u"six lines"_s,
                  edgePage(QSize(1400, 420), edgeLines, pixelFont(kSans, 26)), edgeLines, {}};
    for (const double angle : {1.5, 3.0, 6.0, 10.0}) {
        pages << tiltedPage(angle, QSize(1920, 1080), 12, 80, 22, 181);
        pages << tiltedPage(-angle, QSize(1920, 1080), 12, 80, 22, 182);
    }
    pages << twoColumnPage(u"twelve rows"_s, QSize(1800, 620), 12, 20, 191);
    return pages;
}

} // namespace page_families

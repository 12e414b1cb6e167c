#include "layout_pages.h"
#include "rendered_page.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

using kelopane::testing::blankPage;
using kelopane::testing::drawTexts;
using kelopane::testing::onBaseline;
using kelopane::testing::PageLook;
using kelopane::testing::pixelFont;
using kelopane::testing::stackedLines;
using kelopane::testing::textPage;

namespace layout_pages {

namespace {

const PageLook kLook{QColor(0xff, 0xff, 0xff), QColor(0x1c, 0x1c, 0x22)};
// Columns of prose stand this far apart, as on a web page.
constexpr int kGutter = 32;

QFont dejaVu(int pixelSize)
{
    return pixelFont(u"DejaVu Sans"_s, pixelSize);
}

// Draws text lines into a page, `pitch` apart from the first line's top.
class PageCanvas
{
public:
    PageCanvas(const QSize &size, int pixelSize) : image(blankPage(size, kLook)), font(dejaVu(pixelSize)) {}

    void column(int left, int top, int pitch, const QStringList &texts)
    {
        drawTexts(&image, stackedLines(texts, QPoint(left, top), pitch), font, kLook.ink);
    }

    void verticalLine(int x, int top, int bottom)
    {
        QPainter painter(&image);
        painter.setPen(QColor(0xb0, 0xb0, 0xb8));
        painter.drawLine(x, top, x, bottom);
    }

    QImage image;
    QFont font;
};

int textWidth(const QStringList &lines, int pixelSize)
{
    const QFontMetrics metrics(dejaVu(pixelSize));
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

// Words of ordinary prose, cut into lines of about `chars` characters.
QStringList proseLines(int count, int chars, int seed)
{
    static const QStringList words =
        u"the river runs past the old mill where children watch boats drift toward the harbour while "
        "market traders open their stalls and the morning train brings visitors from the coast to see "
        "gardens bridges and narrow streets full of bakeries shops and quiet courtyards behind stone walls "
        "every summer the town holds a festival with music food and dancing until late in the evening"_s
                                         .split(u' ');
    QStringList lines;
    int w = seed * 7;
    for (int i = 0; i < count; ++i) {
        QString line;
        while (line.size() < chars) {
            if (!line.isEmpty())
                line += u' ';
            line += words.at(w++ % words.size());
        }
        if (!lines.isEmpty() || seed % 2)
            line[0] = line.at(0).toUpper();
        lines << line;
    }
    return lines;
}

LayoutPage longLine()
{
    const QString text = proseLines(1, 300, 1).first();
    PageCanvas canvas(QSize(QFontMetrics(dejaVu(14)).horizontalAdvance(text) + 60, 60), 14);
    canvas.column(30, 20, 0, {text});
    return {u"long line"_s, canvas.image, {text}};
}

LayoutPage denseParagraph()
{
    const QStringList lines = proseLines(12, 140, 2);
    PageCanvas canvas(QSize(textWidth(lines, 14) + 48, 40 + 12 * 19), 14);
    canvas.column(24, 20, 19, lines);
    return {u"long-line paragraph"_s, canvas.image, lines};
}

LayoutPage twoColumns()
{
    const QStringList left = proseLines(10, 44, 3);
    const QStringList right = proseLines(10, 44, 4);
    const int second = 30 + textWidth(left, 14) + kGutter;
    PageCanvas canvas(QSize(second + textWidth(right, 14) + 30, 260), 14);
    canvas.column(30, 24, 20, left);
    canvas.column(second, 24, 20, right);
    return {u"two columns"_s, canvas.image, left + right};
}

LayoutPage threeColumns()
{
    const QString headline = u"Harbour Festival Draws Record Crowds"_s;
    const QStringList a = proseLines(11, 30, 5);
    const QStringList b = proseLines(11, 30, 6);
    const QStringList c = proseLines(8, 30, 7);
    const int second = 30 + textWidth(a, 14) + kGutter;
    const int third = second + textWidth(b, 14) + kGutter;
    PageCanvas canvas(QSize(third + textWidth(c, 14) + 30, 330), 14);
    const QFont headlineFont = dejaVu(26);
    drawTexts(&canvas.image, {onBaseline(headline, QPoint(30, 50), headlineFont)}, headlineFont, kLook.ink);
    canvas.column(30, 80, 20, a);
    canvas.column(second, 80, 20, b);
    canvas.column(third, 80, 20, c);
    return {u"three columns"_s, canvas.image, QStringList{headline} + a + b + c};
}

LayoutPage sidebar()
{
    const QStringList nav = {u"Overview"_s, u"Getting started"_s, u"Installation"_s, u"Configuration"_s, u"Command line"_s,
                             u"Plugins"_s, u"Troubleshooting"_s};
    const QStringList content = proseLines(14, 70, 8);
    const int main = 24 + textWidth(nav, 14) + 3 * kGutter;
    PageCanvas canvas(QSize(main + textWidth(content, 14) + 30, 340), 14);
    canvas.column(24, 30, 34, nav);
    canvas.column(main, 24, 21, content);
    return {u"sidebar"_s, canvas.image, nav + content};
}

LayoutPage dividedPanes()
{
    const QStringList chats = {u"Alice Martin"_s, u"Project sync"_s, u"Bob Chen"_s, u"Design review"_s, u"Carol Evans"_s,
                               u"Family group"_s};
    const QStringList messages = {u"Are we still meeting at ten tomorrow"_s,
                                  u"Yes and I will bring the printed plans"_s,
                                  u"Great the client wants to see the garden"_s,
                                  u"Then we should walk there after lunch"_s,
                                  u"I will book a table near the harbour"_s,
                                  u"Perfect see you all in the morning"_s,
                                  u"Do not forget the keys for the gate"_s};
    PageCanvas canvas(QSize(820, 300), 14);
    canvas.column(20, 20, 44, chats);
    canvas.verticalLine(250, 0, 299);
    canvas.column(280, 30, 36, messages);
    return {u"divided panes"_s, canvas.image, chats + messages};
}

LayoutPage table()
{
    const QList<QStringList> rows = {{u"Item"_s, u"Size"_s, u"Price"_s},
                                     {u"Espresso"_s, u"Small"_s, u"2.50"_s},
                                     {u"Cappuccino"_s, u"Medium"_s, u"3.80"_s},
                                     {u"Green tea"_s, u"Large"_s, u"3.20"_s},
                                     {u"Hot chocolate"_s, u"Medium"_s, u"4.10"_s},
                                     {u"Orange juice"_s, u"Small"_s, u"2.90"_s}};
    PageCanvas canvas(QSize(640, 40 + 6 * 28), 14);
    const int columns[] = {30, 260, 420};
    QStringList lines;
    for (int c = 0; c < 3; ++c) {
        QStringList cells;
        for (const QStringList &row : rows)
            cells << row.at(c);
        canvas.column(columns[c], 20, 28, cells);
    }
    for (const QStringList &row : rows)
        lines << row.join(u' ');
    return {u"table"_s, canvas.image, lines};
}

LayoutPage form()
{
    const QList<QStringList> rows = {{u"Name:"_s, u"Jane Doe"_s},
                                     {u"Email:"_s, u"jane.doe@example.com"_s},
                                     {u"Phone:"_s, u"555 0142"_s},
                                     {u"Address:"_s, u"42 Station Road, Springfield"_s},
                                     {u"Company:"_s, u"Northwind Traders"_s}};
    PageCanvas canvas(QSize(600, 40 + 5 * 30), 14);
    QStringList labels;
    QStringList values;
    QStringList lines;
    for (const QStringList &row : rows) {
        labels << row.at(0);
        values << row.at(1);
        lines << row.join(u' ');
    }
    canvas.column(30, 20, 30, labels);
    canvas.column(160, 20, 30, values);
    return {u"form"_s, canvas.image, lines};
}

// A 4K screen of two panes of interface text: small type on a page wide
// enough to be detected in tiles as well as whole, where the reduced page
// blurs the starts of a few lines into one fragment.
LayoutPage fourKColumns()
{
    const QStringList sentences = {u"Save passwords and fill them in for you"_s,
                                   u"Remember the zoom level of each website"_s,
                                   u"Download files to the folder you choose"_s,
                                   u"Drag and drop files here or browse"_s,
                                   u"Keep the sidebar visible while you scroll the page"_s,
                                   u"Warn you when a site tries to install add-ons"_s,
                                   u"Settings have been restored to their defaults"_s,
                                   u"Open links in a new window instead of a new tab"_s,
                                   u"Choose where to save the exported report"_s,
                                   u"No results match your search"_s,
                                   u"Block pop-up windows on every site"_s,
                                   u"Connect to a network to check for updates"_s,
                                   u"Enter your email address to continue"_s,
                                   u"Your password must be at least eight characters"_s,
                                   u"Sync your files across every device you sign in to"_s,
                                   u"Do you want to delete this item?"_s,
                                   u"Restore the previous session on start"_s,
                                   u"Clear the history when the browser closes"_s};
    constexpr int kLinesPerColumn = 45;
    constexpr int kPitch = 30;
    QStringList left;
    QStringList right;
    for (int i = 0; i < kLinesPerColumn; ++i) {
        left << sentences.at(i % sentences.size());
        right << sentences.at((i + sentences.size() / 2) % sentences.size());
    }
    // Black on white, as a screenshot of a settings page shows it.
    const QList<kelopane::testing::PageText> texts
        = stackedLines(left, QPoint(60, 32), kPitch) + stackedLines(right, QPoint(1986, 32), kPitch);
    const QImage page = textPage(QSize(3840, 1400), texts, dejaVu(16));
    return {u"4K two columns"_s, page, left + right};
}

} // namespace

QList<LayoutPage> layoutPages()
{
    return {longLine(), denseParagraph(), twoColumns(), threeColumns(), sidebar(), dividedPanes(), table(), form(),
            fourKColumns()};
}

} // namespace layout_pages

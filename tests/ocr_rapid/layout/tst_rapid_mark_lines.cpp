#include "layout/mark_lines.h"

#include "rendered_page.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::testing::pixelFont;
using kelopane::testing::screenPage;

namespace {

constexpr int kPixelSize = 15;
constexpr int kLineSpacing = 22;
constexpr QPoint kFirstLine(20, 16);
// A face whose `"` is a speck: 3 px high at 12 px, on lines 17 px apart.
constexpr int kSmallPixelSize = 12;
constexpr int kSmallLineSpacing = 17;
// Columns free of ink between two words of a line, at least: wider than the
// gap between two letters, narrower than a space.
constexpr int kWordGap = 6;

// Other ink drawn on the page beside the lines.
enum class Extra { None, Underline, Picture, OffGrid, PageNumber };

struct Page
{
    QImage image;
    QList<QRect> inks;
};

// The ink of a band of rows of the page.
QRect inkIn(const QImage &image, int top, int bottom)
{
    QRect ink;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The ink of each word of a band: runs of ink columns apart by kWordGap or more.
QList<QRect> wordInks(const QImage &image, const QRect &line)
{
    QList<QRect> words;
    int blank = kWordGap;
    for (int x = line.left(); x <= line.right(); ++x) {
        const QRect column = inkIn(image.copy(x, 0, 1, image.height()), line.top(), line.bottom() + 1);
        if (column.isNull()) {
            ++blank;
            continue;
        }
        const QRect ink = column.translated(x, 0);
        if (blank >= kWordGap || words.isEmpty())
            words.append(ink);
        else
            words.last() |= ink;
        blank = 0;
    }
    return words;
}

Page drawnPage(const QStringList &lines, Extra extra, bool small)
{
    const QFont font = small ? pixelFont(u"WenQuanYi Micro Hei Mono"_s, kSmallPixelSize)
                             : pixelFont(u"DejaVu Sans Mono"_s, kPixelSize);
    const int spacing = small ? kSmallLineSpacing : kLineSpacing;
    const auto page = screenPage(QSize(420, kFirstLine.y() * 2 + spacing * int(lines.size() + 2)), lines, font,
                                 kFirstLine, spacing);
    Page out{page.image.convertToFormat(QImage::Format_ARGB32), {}};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int top = kFirstLine.y() + int(i) * spacing;
        out.inks.append(inkIn(out.image, top, top + spacing));
    }
    QPainter painter(&out.image);
    const QRect last = out.inks.constLast();
    if (extra == Extra::Underline)
        painter.fillRect(QRect(last.left(), last.bottom() + 6, last.width(), 2), Qt::black);
    if (extra == Extra::Picture)
        painter.fillRect(QRect(last.left(), last.bottom() + 6, 60, 60), Qt::darkGray);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // A bracket's ink is centred about 4 pixels above its baseline at this size.
    if (extra == Extra::OffGrid)
        painter.drawText(QPoint(last.left(), last.center().y() + kLineSpacing / 2 + 4), u"}"_s);
    if (extra == Extra::PageNumber)
        painter.drawText(QPoint(last.center().x(), last.center().y() + kLineSpacing + 4), u"12"_s);
    return out;
}

// Detection's box of a line: its ink and a few pixels more.
QRect detectedBox(const QRect &ink)
{
    return ink.adjusted(-2, -4, 2, 4);
}

} // namespace

class TestRapidMarkLines : public QObject
{
    Q_OBJECT

private slots:
    // The page's lines, those that detection left out (by number), other
    // ink, and the lost lines that come back as boxes; in small type, with
    // a box per word where detection gives the words of a line apart.
    void markLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("lost");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QList<int>>("found");
        QTest::addColumn<bool>("small");
        QTest::addColumn<bool>("wordBoxes");
        const auto row = [](const char *name, const QStringList &lines, const QList<int> &lost, Extra extra,
                            const QList<int> &found, bool small = false, bool wordBoxes = false) {
            QTest::newRow(name) << lines << lost << int(extra) << found << small << wordBoxes;
        };
        const QStringList nested{u"if (ready) {"_s, u"    while (busy) {"_s, u"        wait();"_s, u"    }"_s, u"}"_s,
                                 u"start();"_s};
        row("closing braces, each at its opening line's indent", nested, {3, 4}, Extra::None, {3, 4});
        const QStringList comment{u"int run(int n);"_s, u"int walk(int n);"_s, u"/**"_s, u" * Runs n times."_s,
                                  u" *"_s, u" */"_s, u"int stop(int n);"_s};
        row("marks of a comment", comment, {2, 4, 5}, Extra::None, {2, 4, 5});
        row("a line of marks detected stays as it is", nested, {}, Extra::None, {});
        const QStringList closing{u"    'Full',"_s, u"    'Empty',"_s, u"    'Queue',"_s, u"]"_s, u"try:"_s};
        row("a bracket left of the lines it closes", closing, {3}, Extra::None, {3});
        const QStringList usage{u"  -d, --data    process data"_s, u"  -u, --unused  print unused"_s,
                                u"  -v, --verbose print all"_s, u"\""_s, u"    exit 0"_s};
        row("a closing quote left of the lines", usage, {3}, Extra::None, {3});
        row("a closing quote of small type, as small as a speck", usage, {3}, Extra::None, {3}, true);
        row("a closing quote below words boxed apart, their tops rows apart", usage, {3}, Extra::None, {3}, false,
            true);
        const QStringList stops{u"  -u, --unused  print unused"_s, u"  -v, --verbose print all"_s, u".."_s,
                                u"    exit 0"_s};
        row("two stops side by side, as small as a speck", stops, {2}, Extra::None, {}, true);
        const QStringList farRight{u"                        'Full',"_s, u"                        'Empty',"_s,
                                   u"                        'Queue',"_s, u"]"_s};
        row("a mark far left of every line", farRight, {3}, Extra::None, {});
        const QStringList prose{u"A paragraph of text that"_s, u"runs over a few lines and"_s, u"ends here."_s};
        row("an underline", prose, {}, Extra::Underline, {});
        row("a picture", prose, {}, Extra::Picture, {});
        row("a bracket off the lines' grid", prose, {}, Extra::OffGrid, {});
        row("a page number below a paragraph", prose, {}, Extra::PageNumber, {});
    }

    void markLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, lost);
        QFETCH(int, extra);
        QFETCH(QList<int>, found);
        QFETCH(bool, small);
        QFETCH(bool, wordBoxes);
        const Page page = drawnPage(lines, Extra(extra), small);
        QList<QRect> boxes;
        for (qsizetype i = 0; i < page.inks.size(); ++i) {
            if (lost.contains(int(i)))
                continue;
            const QList<QRect> parts = wordBoxes ? wordInks(page.image, page.inks.at(i)) : QList{page.inks.at(i)};
            for (const QRect &ink : parts)
                boxes.append(detectedBox(ink));
        }
        const QList<QRect> added = findRapidMarkLines(page.image, qRgb(255, 255, 255), boxes);
        QCOMPARE(added.size(), found.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            const QRect ink = page.inks.at(found.at(i));
            QVERIFY2(added.at(i).contains(ink), qPrintable(u"line %1 is not in its box"_s.arg(found.at(i))));
            QVERIFY(added.at(i).height() < 2 * kLineSpacing);
        }
    }

    // The page's lines all detected, a box a line or a word, and those whose
    // boxes stand as a line of marks does: no wider than a few marks, alone
    // on their rows, on the lines' grid, at an indent of a line above or left
    // of them all.
    void markLineBoxes_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<bool>("wordBoxes");
        QTest::newRow("closing braces") << QStringList{u"if (ready) {"_s, u"    while (busy) {"_s,
                                                       u"        wait(forever);"_s, u"    }"_s, u"}"_s,
                                                       u"start(now, later);"_s}
                                        << QList<int>{3, 4} << false;
        QTest::newRow("semicolons at their block's indent")
            << QStringList{u"  -d | --data)"_s, u"    warn=yes"_s, u"    shift_arguments"_s, u"    ;;"_s,
                           u"  -r | --function)"_s}
            << QList<int>{3} << false;
        QTest::newRow("a short line right of every line above")
            << QStringList{u"A paragraph of text that"_s, u"runs over a few lines and"_s, u"     12"_s}
            << QList<int>{} << false;
        QTest::newRow("list bullets beside their items")
            << QStringList{u"- first item of the list"_s, u"- second item of it"_s, u"- third item"_s}
            << QList<int>{} << true;
    }

    void markLineBoxes()
    {
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, expected);
        QFETCH(bool, wordBoxes);
        const Page page = drawnPage(lines, Extra::None, false);
        QList<QRect> boxes;
        for (const QRect &line : page.inks) {
            for (const QRect &ink : wordBoxes ? wordInks(page.image, line) : QList{line})
                boxes.append(detectedBox(ink));
        }
        QList<QRect> marks;
        for (const int i : std::as_const(expected))
            marks.append(detectedBox(page.inks.at(i)));
        QCOMPARE(rapidMarkLineBoxes(boxes), marks);
    }
};

QTEST_MAIN(TestRapidMarkLines)
#include "tst_rapid_mark_lines.moc"

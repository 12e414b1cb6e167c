#include "page_families.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

namespace page_families {

namespace {

const QColor kPaper(0xf6, 0xf6, 0xf3);
const QColor kInk(0x1c, 0x1c, 0x24);

const QStringList kWords = {
    "report", "quarter", "revenue", "grew", "costs", "stayed", "flat", "file", "edit", "view", "settings",
    "window", "select", "open", "save", "close", "history", "network", "server", "client", "request", "answer",
    "error", "warning", "notice", "update", "install", "package", "version", "release", "build", "test",
    "morning", "evening", "Monday", "Friday", "January", "October", "river", "mountain", "garden", "kitchen",
    "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "seven", "large", "boxes", "arrived", "before",
    "noon", "market", "price", "total", "amount", "balance", "account", "invoice", "order", "number", "customer",
    "Paris", "London", "Berlin", "Tokyo", "meeting", "agenda", "minutes", "project", "deadline", "review",
    "document", "page", "table", "figure", "chapter", "section", "summary", "details", "options", "display",
};

QString token(QRandomGenerator *random)
{
    const int kind = random->bounded(10);
    if (kind == 0)
        return QString::number(random->bounded(10, 9999));
    if (kind == 1)
        return QStringLiteral("%1.%2").arg(random->bounded(1, 99)).arg(random->bounded(10, 99));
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
    const QFontMetrics metrics(font);
    const QRect ink = metrics.tightBoundingRect(text);
    QImage image(ink.size(), QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(kInk);
    painter.drawText(-ink.left(), -ink.top(), text);
    return image;
}

// Lines whose ink touches the top, the left, the right and the bottom edge.
QImage edgePage(const QSize &size, const QStringList &lines, const QFont &font)
{
    const QFontMetrics metrics(font);
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(kInk);
    const int step = (size.height() - metrics.height()) / (lines.size() - 1);
    for (int i = 0; i < lines.size(); ++i) {
        const QRect ink = metrics.tightBoundingRect(lines.at(i));
        const bool right = i % 2 == 1;
        const int x = right ? size.width() - 1 - ink.right() : -ink.left();
        int baseline = -ink.top() + i * step;
        if (i == lines.size() - 1)
            baseline = size.height() - 1 - ink.bottom();
        painter.drawText(x, baseline, lines.at(i));
    }
    return image;
}

Page linesPage(const QString &family, const QString &name, const QSize &size, const QStringList &lines,
               const QFont &font, int left, int top, int pitch, double angle = 0.0)
{
    return {family, name, drawLines(size, lines, font, left, top, pitch, angle), lines, {}};
}

Page twoColumnPage(const QString &name, const QSize &size, int rows, int pixelSize, quint32 seed)
{
    const QStringList left = sampleLines(rows, 28, seed);
    const QStringList right = sampleLines(rows, 28, seed + 1);
    const QFont f = font(QStringLiteral("DejaVu Sans"), pixelSize);
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter painter(&image);
    painter.setFont(f);
    painter.setPen(kInk);
    const int pitch = pixelSize * 2;
    const QFontMetrics metrics(f);
    const int columnX = size.width() / 2 + pixelSize * 2;
    QStringList rowsText;
    for (int i = 0; i < rows; ++i) {
        const int baseline = pixelSize * 2 + metrics.ascent() + i * pitch;
        painter.drawText(pixelSize * 2, baseline, left.at(i));
        painter.drawText(columnX, baseline, right.at(i));
        rowsText << left.at(i) + QLatin1Char(' ') + right.at(i);
    }
    return {QStringLiteral("two columns"), name, image, rowsText, left + right};
}

Page headlinePage(const QString &name, const QSize &size, int headlineSize, int bodySize, int bodyLines,
                  quint32 seed)
{
    const QString headline = QStringLiteral("Annual Report");
    const QStringList body = sampleLines(bodyLines, size.width() / bodySize, seed);
    const QFont big = font(QStringLiteral("DejaVu Sans"), headlineSize);
    const QFont small = font(QStringLiteral("DejaVu Sans"), bodySize);
    QImage image = drawLines(size, body, small, bodySize * 3, headlineSize * 2, bodySize * 2);
    QPainter painter(&image);
    painter.setFont(big);
    painter.setPen(kInk);
    painter.drawText(bodySize * 3, headlineSize / 4 + QFontMetrics(big).ascent(), headline);
    return {QStringLiteral("headline and body"), name, image, QStringList{headline} + body, {}};
}

Page tightPage(const QString &name, const QString &text, const QFont &font)
{
    return {QStringLiteral("tight line"), name, tightLine(text, font), {text}, {}};
}

Page tiltedPage(double angle, const QSize &size, int lineCount, int characters, int pixelSize, quint32 seed)
{
    const QStringList lines = sampleLines(lineCount, characters, seed);
    const QString name = QStringLiteral("%1 degrees").arg(angle);
    return linesPage(QStringLiteral("tilted %1 degrees").arg(std::abs(angle)), name, size, lines,
                     font(QStringLiteral("DejaVu Sans"), pixelSize), size.width() / 6, size.height() / 6,
                     pixelSize * 2, angle);
}

} // namespace

QFont font(const QString &family, int pixelSize)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    return f;
}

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

QImage drawLines(const QSize &size, const QStringList &lines, const QFont &font, int left, int top, int pitch,
                 double angle)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(angle);
    painter.translate(-size.width() / 2.0, -size.height() / 2.0);
    painter.setFont(font);
    painter.setPen(kInk);
    int baseline = top + QFontMetrics(font).ascent();
    for (const QString &text : lines) {
        painter.drawText(left, baseline, text);
        baseline += pitch;
    }
    return image;
}

QList<Page> testPages()
{
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString serif = QStringLiteral("DejaVu Serif");
    QList<Page> pages;
    pages << linesPage(QStringLiteral("small text on 4K"), QStringLiteral("14 px, far corner"), QSize(3840, 2160),
                       sampleLines(3, 90, 11), font(sans, 14), 2900, 1700, 22);
    pages << linesPage(QStringLiteral("small text on 4K"), QStringLiteral("14 px across a seam"),
                       QSize(3840, 2160), sampleLines(3, 180, 12), font(sans, 14), 300, 820, 22);
    pages << headlinePage(QStringLiteral("full HD"), QSize(1920, 1080), 140, 16, 3, 21);
    pages << tightPage(QStringLiteral("sans 18 px"), sampleLines(1, 30, 31).first(), font(sans, 18));
    pages << tightPage(QStringLiteral("serif 36 px"), sampleLines(1, 24, 32).first(), font(serif, 36));
    pages << Page{QStringLiteral("text touching every edge"), QStringLiteral("four edges"),
                  edgePage(QSize(900, 260), sampleLines(4, 30, 41), font(sans, 24)), sampleLines(4, 30, 41), {}};
    for (const double angle : {3.0, -6.0, 10.0})
        pages << tiltedPage(angle, QSize(1280, 720), 4, 48, 22, 51);
    pages << twoColumnPage(QStringLiteral("three rows"), QSize(1400, 300), 3, 22, 61);
    return pages;
}

QList<Page> benchmarkPages()
{
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString serif = QStringLiteral("DejaVu Serif");
    QList<Page> pages;
    QStringList twoBlocks = sampleLines(24, 150, 101);
    {
        QImage image = drawLines(QSize(3840, 2160), twoBlocks.mid(0, 12), font(sans, 14), 60, 80, 24);
        QPainter painter(&image);
        painter.drawImage(QPoint(1700, 1200), drawLines(QSize(2100, 320), twoBlocks.mid(12), font(sans, 14), 0, 0, 24));
        pages << Page{QStringLiteral("small text on 4K"), QStringLiteral("14 px, two blocks"), image, twoBlocks, {}};
    }
    pages << linesPage(QStringLiteral("full HD, 10 px text"), QStringLiteral("20 lines"), QSize(1920, 1080),
                       sampleLines(20, 160, 111), font(sans, 10), 40, 40, 16);
    pages << linesPage(QStringLiteral("full HD, 13 px text"), QStringLiteral("20 lines"), QSize(1920, 1080),
                       sampleLines(20, 130, 121), font(sans, 13), 40, 40, 21);
    pages << linesPage(QStringLiteral("full HD, 22 px text"), QStringLiteral("30 lines"), QSize(1920, 1080),
                       sampleLines(30, 80, 131), font(sans, 22), 48, 18, 35);
    pages << linesPage(QStringLiteral("300-dpi page scan"), QStringLiteral("serif 42 px"), QSize(2560, 3300),
                       sampleLines(36, 60, 141), font(serif, 42), 220, 260, 76);
    pages << headlinePage(QStringLiteral("full HD"), QSize(1920, 1080), 140, 16, 12, 151);
    pages << headlinePage(QStringLiteral("4K"), QSize(3840, 2160), 420, 18, 20, 152);
    const QStringList tight = sampleLines(12, 36, 161);
    for (int i = 0; i < tight.size(); ++i)
        pages << tightPage(QStringLiteral("line %1").arg(i + 1), tight.at(i),
                           font(i % 2 ? serif : sans, 16 + 4 * (i % 6)));
    pages << Page{QStringLiteral("text touching every edge"), QStringLiteral("six lines"),
                  edgePage(QSize(1400, 420), sampleLines(6, 44, 171), font(sans, 26)), sampleLines(6, 44, 171), {}};
    for (const double angle : {1.5, 3.0, 6.0, 10.0}) {
        pages << tiltedPage(angle, QSize(1920, 1080), 12, 80, 22, 181);
        pages << tiltedPage(-angle, QSize(1920, 1080), 12, 80, 22, 182);
    }
    pages << twoColumnPage(QStringLiteral("twelve rows"), QSize(1800, 620), 12, 20, 191);
    return pages;
}

} // namespace page_families

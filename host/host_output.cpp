/*
 * Writes results to standard output and messages to standard error, and shapes text for both. The
 * print functions write UTF-8 whatever the locale and end with a newline; singleLine and tableRows
 * only build strings for the caller to print.
 */
#include "host_output.h"

#include <QJsonDocument>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace kelopane::host {

void printJson(const QJsonObject &object)
{
    // The compact form has no line breaks, so one object is one line of output.
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
}

void printLine(const QString &line)
{
    const QByteArray text = line.toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
}

void printError(const QString &line)
{
    const QByteArray text = line.toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fputc('\n', stderr);
}

QString singleLine(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    // Surrogate pairs pass through unchanged; an escape character, code 27, becomes \x1b.
    for (const QChar c : text) {
        if (c == u'\n')
            shown += u"\\n"_s;
        else if (c == u'\r')
            shown += u"\\r"_s;
        else if (c == u'\t')
            shown += u"\\t"_s;
        else if (c.category() == QChar::Other_Control)
            shown += u"\\x%1"_s.arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            shown += c;
    }
    return shown;
}

QStringList tableRows(const QStringList &header, const QList<QStringList> &rows)
{
    QList<qsizetype> widths(header.size(), 0);
    QList<QStringList> all = {header};
    all += rows;
    for (const QStringList &row : all)
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], row.at(i).size());
    // Padding adds two spaces to the widest cell: if that has 4 characters, the next column starts
    // after 6.
    QStringList lines;
    for (const QStringList &row : all) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row.at(i).leftJustified(widths[i] + 2) : row.at(i);
        lines.append(line);
    }
    return lines;
}

} // namespace kelopane::host

/*
 * Supplies fixed text for the pages that speed measurements render, with no input and no
 * randomness, so repeated runs work on the same lines.
 */
#pragma once

#include "bench_timing.h"

#include <QString>
#include <QStringList>

namespace bench_support {

// The full-HD page of the speed figures: six sample lines repeated, numbered to 30.
inline QStringList speedPageLines()
{
    const QStringList samples{
        QStringLiteral("Quarterly report: revenue grew 12% to 4.2 million, costs stayed flat"),
        QStringLiteral("File  Edit  View  Selection  Go  Run  Terminal  Help"),
        QStringLiteral("kelo-pane 1.0.0 reads the text of a screenshot"),
        QStringLiteral("The quick brown fox jumps over the lazy dog. 0123456789"),
        QStringLiteral("Settings > Appearance > Fonts > Default size 14 px"),
        QStringLiteral("ERROR 2026-12-22 15:04:11 connection refused (port 8080)"),
    };
    QStringList lines;
    // The samples repeat by i % 6 while the number counts from 1: i = 7 takes samples[1] and ends
    // in #8, so no two lines are equal.
    for (int i = 0; i < 30; ++i)
        lines << samples[i % samples.size()] + QStringLiteral("  #%1").arg(i + 1);
    return lines;
}

} // namespace bench_support

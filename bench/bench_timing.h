#pragma once

#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <functional>

namespace bench_support {

// Median in milliseconds of times in nanoseconds; 0 for none.
inline double medianMs(QList<qint64> nanoseconds)
{
    if (nanoseconds.isEmpty())
        return 0.0;
    std::sort(nanoseconds.begin(), nanoseconds.end());
    return double(nanoseconds[nanoseconds.size() / 2]) / 1e6;
}

// Median in milliseconds of one step run `rounds` times on its own.
inline double medianStepMs(const std::function<void()> &step, int rounds)
{
    QList<qint64> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times << timer.nsecsElapsed();
    }
    return medianMs(times);
}

} // namespace bench_support

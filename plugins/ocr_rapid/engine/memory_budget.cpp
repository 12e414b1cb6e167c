/*
 * Admits work by the bytes it will hold: take blocks the calling thread until they fit under the
 * limit or nothing is held. The limit and the bytes taken change under one mutex. The two guard
 * classes pair the calls in constructor and destructor, so a budget must outlive its guards.
 */
#include "engine/memory_budget.h"

namespace kelopane::ocr_rapid {

RapidMemoryBudget::RapidMemoryBudget(qint64 bytes)
    : limit(bytes)
{
}

void RapidMemoryBudget::take(qint64 bytes)
{
    std::unique_lock<std::mutex> lock(mutex);
    room.wait(lock, [&] { return taken == 0 || taken + bytes <= limit; });
    taken += bytes;
}

void RapidMemoryBudget::give(qint64 bytes)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        taken -= bytes;
    }
    // All waiters wake, since each needs a different amount and a single one might still not fit.
    room.notify_all();
}

void RapidMemoryBudget::raise(qint64 change)
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        limit += change;
    }
    room.notify_all();
}

qint64 RapidMemoryBudget::held() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return taken;
}

RapidBudgetShare::RapidBudgetShare(RapidMemoryBudget *budget, qint64 bytes)
    : budget(budget)
    , bytes(bytes)
{
    if (budget)
        budget->take(bytes);
}

RapidBudgetShare::~RapidBudgetShare()
{
    if (budget)
        budget->give(bytes);
}

RapidBudgetRaise::RapidBudgetRaise(RapidMemoryBudget *budget, qint64 bytes)
    : budget(budget)
    , bytes(bytes)
{
    if (budget)
        budget->raise(bytes);
}

RapidBudgetRaise::~RapidBudgetRaise()
{
    if (budget)
        budget->raise(-bytes);
}

} // namespace kelopane::ocr_rapid

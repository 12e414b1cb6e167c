#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

namespace kelopane::ocr_rapid {

// Bytes that work in flight may hold at once. Work is admitted while what
// it will hold fits beside what is held; work that does not fit waits for
// room, except when nothing is held, so that work larger than the whole
// budget still runs, alone.
class RapidMemoryBudget
{
public:
    explicit RapidMemoryBudget(qint64 bytes);
    RapidMemoryBudget(const RapidMemoryBudget &) = delete;
    RapidMemoryBudget &operator=(const RapidMemoryBudget &) = delete;

    void take(qint64 bytes);
    void give(qint64 bytes);
    qint64 held() const;
    // Moves the budget's limit by change bytes, up or back down.
    void raise(qint64 change);

private:
    qint64 limit;
    qint64 taken = 0;
    mutable std::mutex mutex;
    std::condition_variable room;
};

// Holds its bytes of a budget while it lives; does nothing without a budget.
class RapidBudgetShare
{
public:
    RapidBudgetShare(RapidMemoryBudget *budget, qint64 bytes);
    ~RapidBudgetShare();
    RapidBudgetShare(const RapidBudgetShare &) = delete;
    RapidBudgetShare &operator=(const RapidBudgetShare &) = delete;

private:
    RapidMemoryBudget *budget;
    qint64 bytes;
};

// Raises a budget by its bytes while it lives; does nothing without a budget.
class RapidBudgetRaise
{
public:
    RapidBudgetRaise(RapidMemoryBudget *budget, qint64 bytes);
    ~RapidBudgetRaise();
    RapidBudgetRaise(const RapidBudgetRaise &) = delete;
    RapidBudgetRaise &operator=(const RapidBudgetRaise &) = delete;

private:
    RapidMemoryBudget *budget;
    qint64 bytes;
};

} // namespace kelopane::ocr_rapid

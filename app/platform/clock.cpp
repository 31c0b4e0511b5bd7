/*
 * Reads the time through one replaceable function; while that is empty, the system's local time is
 * used.
 */
#include "platform/clock.h"

namespace {

std::function<QDateTime()> &SetClockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

}  // namespace

QDateTime ClockNow()
{
    const auto &clock = SetClockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

void SetClock(std::function<QDateTime()> clock)
{
    SetClockFunction() = std::move(clock);
}

#pragma once

#include <QDateTime>

#include <functional>

// The date and time for what runs by the clock (a follow-up's time, a call becoming overdue):
// the system's, unless a test has set another.
QDateTime ClockNow();
// Sets the clock that ClockNow reads; an empty one is the system's again.
void SetClock(std::function<QDateTime()> clock);

#pragma once

#include <QDateTime>

#include <functional>

// The one source of "now" for schedules, statistics, the saver and the log. Tests replace it to walk
// across hours, midnight, month ends and leap days without waiting.
class TClock
{
public:
    using Source = std::function<QDateTime()>;

    static QDateTime now();           // local wall-clock time
    static void setSource(Source src); // empty restores the system clock
};

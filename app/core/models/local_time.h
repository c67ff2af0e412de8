#pragma once

#include <QDateTime>

// Local date-time from milliseconds since the epoch, as stored.
QDateTime dateTimeFromMs(qint64 ms);

// Local time at `ms` with its UTC offset fixed: comparing and sorting such
// times does not ask the system's time zone again.
QDateTime localTimeAt(qint64 ms);

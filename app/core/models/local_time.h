#pragma once

#include <QDateTime>

// Local date-time from milliseconds since the epoch, as stored.
QDateTime dateTimeFromMs(qint64 ms);

#pragma once

// Time separators of the message list: which rows get one and what it reads.

#include "app/core/models/chat_message.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace ChatTimeSeparator {

// Row 0 always; a later row when its time lies after the epoch and at least 5
// whole minutes (either direction) from the previous row's.
bool showBefore(const QList<ChatMessage> &messages, int index);

// "HH:mm" today, "{m}/{d} HH:mm" this year, "{y}/{m}/{d} HH:mm" before; ""
// for a time at or before the epoch.
QString text(const QDateTime &time, const QDateTime &now);

} // namespace ChatTimeSeparator

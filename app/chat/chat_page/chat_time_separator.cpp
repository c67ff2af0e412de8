/*
 * Places time labels between messages and words them by calendar day. The functions keep no state:
 * the caller passes in the list and the current moment, and days are compared in local time.
 */
#include "app/chat/chat_page/chat_time_separator.h"

#include "app/core/l10n/app_strings.h"

#include <cstdlib>

namespace ChatTimeSeparator {

bool showBefore(const QList<ChatMessage> &messages, int index)
{
    if (index <= 0)
        return index == 0 && !messages.isEmpty();
    if (index >= messages.size())
        return false;
    // A missing time counts as 0. The row itself then gets no separator, but a previous row
    // without a time makes the gap huge, so this one does.
    const qint64 ms = messages[index].time.isValid() ? messages[index].time.toMSecsSinceEpoch() : 0;
    if (ms <= 0)
        return false;
    const QDateTime &previous = messages[index - 1].time;
    const qint64 previousMs = previous.isValid() ? previous.toMSecsSinceEpoch() : 0;
    // Division drops the seconds: a gap of 4 min 59 s is 299000 / 60000 = 4, no separator; 5 min
    // gives 5 and shows one.
    return std::llabs((ms - previousMs) / 60'000) >= 5;
}

QString text(const QDateTime &time, const QDateTime &now)
{
    if (!time.isValid() || time.toMSecsSinceEpoch() <= 0)
        return {};
    const QDateTime local = time.toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    const QString clock = local.toString(QStringLiteral("HH:mm"));
    const QDate day = local.date();
    if (day == localNow.date())
        return clock;
    // The calendar year decides, not the age: on 2 January, a message from 31 December gets the
    // long form.
    if (day.year() == localNow.date().year())
        return AppStrings::f(QStringLiteral("dapp.md"), {{QStringLiteral("m"), QString::number(day.month())},
                                                         {QStringLiteral("d"), QString::number(day.day())}})
               + QLatin1Char(' ') + clock;
    return AppStrings::f(QStringLiteral("dapp.ymd"), {{QStringLiteral("y"), QString::number(day.year())},
                                                      {QStringLiteral("m"), QString::number(day.month())},
                                                      {QStringLiteral("d"), QString::number(day.day())}})
           + QLatin1Char(' ') + clock;
}

} // namespace ChatTimeSeparator

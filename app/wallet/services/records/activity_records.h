/*
 * Declares the activity records as plain structs, each with a table that ties a member to its box
 * index and, where it has one, its JSON key. SignInDay and ActivityTask are the small records;
 * ActivityCalendarModel and ActivitySummaryModel hold lists of them. Most values are optional, so
 * an absent number stays distinct from 0. Member order matters as well as the table, because
 * several conversions fill the structs by position.
 */
#pragma once

#include "app/wallet/services/hive/box_fields.h"
#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

#include <QList>

namespace qv::wallet {

// Records of the former activity area (daily sign-in, points tasks). They are
// kept readable in boxes and keep their JSON forms; nothing shows them.

struct SignInDay
{
    // toRecord() hands this id to the record together with the fields, so the record carries its
    // type.
    static constexpr quint8 kTypeId = boxtype::SignInDay;
    std::optional<qint64> day;
    std::optional<QString> signAt;
    bool flagA = false; // box only
    bool flagB = false; // box only

    // The flags have a box index but no JSON key; keepDefault leaves them false when a record has
    // fewer than four fields.
    static constexpr auto fields = std::tuple{
        field("day", &SignInDay::day, 0),
        field("signAt", &SignInDay::signAt, 1),
        boxField(2, &SignInDay::flagA, WhenMissing::keepDefault),
        boxField(3, &SignInDay::flagB, WhenMissing::keepDefault),
    };
    QV_BOX_AND_JSON_FORMS(SignInDay)
    bool operator==(const SignInDay &) const = default;
};

// The sign-in days with their two counters. The counters are carried as given; nothing here
// computes them from the list.
struct ActivityCalendarModel
{
    static constexpr quint8 kTypeId = boxtype::ActivityCalendarModel;
    std::optional<qint64> consecutiveSignDays;
    std::optional<qint64> totalDays;
    // No list and a list without days are different values, also for operator==.
    std::optional<QList<SignInDay>> days;

    static constexpr auto fields = std::tuple{
        field("consecutiveSignDays", &ActivityCalendarModel::consecutiveSignDays, 0),
        field("totalDays", &ActivityCalendarModel::totalDays, 1),
        field("days", &ActivityCalendarModel::days, 2),
    };
    QV_BOX_AND_JSON_FORMS(ActivityCalendarModel)
    bool operator==(const ActivityCalendarModel &) const = default;
};

struct ActivityTask
{
    static constexpr quint8 kTypeId = boxtype::ActivityTask;
    std::optional<QString> taskId;
    std::optional<qint64> points;
    std::optional<qint64> target;
    std::optional<qint64> progress;
    std::optional<QString> resetType;

    // Key order and box index run together here, 0 to 4.
    static constexpr auto fields = std::tuple{
        field("taskId", &ActivityTask::taskId, 0),
        field("points", &ActivityTask::points, 1),
        field("target", &ActivityTask::target, 2),
        field("progress", &ActivityTask::progress, 3),
        field("resetType", &ActivityTask::resetType, 4),
    };
    QV_BOX_AND_JSON_FORMS(ActivityTask)
    bool operator==(const ActivityTask &) const = default;
};

struct ActivitySummaryModel
{
    static constexpr quint8 kTypeId = boxtype::ActivitySummaryModel;
    std::optional<qint64> pointsBalance;
    std::optional<qint64> nftCount;
    std::optional<QList<ActivityTask>> tasks;
    // The same element type as the calendar's days, so the box-only flags are part of these days
    // too.
    std::optional<QList<SignInDay>> weekDay;

    static constexpr auto fields = std::tuple{
        field("pointsBalance", &ActivitySummaryModel::pointsBalance, 0),
        field("nftCount", &ActivitySummaryModel::nftCount, 1),
        field("tasks", &ActivitySummaryModel::tasks, 2),
        field("weekDay", &ActivitySummaryModel::weekDay, 3),
    };
    QV_BOX_AND_JSON_FORMS(ActivitySummaryModel)
    bool operator==(const ActivitySummaryModel &) const = default;
};

} // namespace qv::wallet

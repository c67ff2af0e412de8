#pragma once

#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/box_value.h"

#include <QList>

namespace qv::wallet {

// Records of the former activity area (daily sign-in, points tasks). They are
// kept readable in boxes and keep their JSON forms; nothing shows them.

struct SignInDay
{
    static constexpr quint8 kTypeId = boxtype::SignInDay;
    std::optional<qint64> day;     // 0
    std::optional<QString> signAt; // 1
    bool flagA = false;            // 2 (no JSON form)
    bool flagB = false;            // 3 (no JSON form)

    BoxRecord toRecord() const;
    static std::optional<SignInDay> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static SignInDay fromJson(const Json &o);
    bool operator==(const SignInDay &) const = default;
};

struct ActivityCalendarModel
{
    static constexpr quint8 kTypeId = boxtype::ActivityCalendarModel;
    std::optional<qint64> consecutiveSignDays; // 0
    std::optional<qint64> totalDays;           // 1
    std::optional<QList<SignInDay>> days;      // 2

    BoxRecord toRecord() const;
    static std::optional<ActivityCalendarModel> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static ActivityCalendarModel fromJson(const Json &o);
    bool operator==(const ActivityCalendarModel &) const = default;
};

struct ActivityTask
{
    static constexpr quint8 kTypeId = boxtype::ActivityTask;
    std::optional<QString> taskId;    // 0
    std::optional<qint64> points;     // 1
    std::optional<qint64> target;     // 2
    std::optional<qint64> progress;   // 3
    std::optional<QString> resetType; // 4

    BoxRecord toRecord() const;
    static std::optional<ActivityTask> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static ActivityTask fromJson(const Json &o);
    bool operator==(const ActivityTask &) const = default;
};

struct ActivitySummaryModel
{
    static constexpr quint8 kTypeId = boxtype::ActivitySummaryModel;
    std::optional<qint64> pointsBalance;      // 0
    std::optional<qint64> nftCount;           // 1
    std::optional<QList<ActivityTask>> tasks; // 2
    std::optional<QList<SignInDay>> weekDay;  // 3

    BoxRecord toRecord() const;
    static std::optional<ActivitySummaryModel> fromRecord(const BoxRecord &r);
    Json toJson() const;
    static ActivitySummaryModel fromJson(const Json &o);
    bool operator==(const ActivitySummaryModel &) const = default;
};

} // namespace qv::wallet

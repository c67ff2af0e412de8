/*
 * Converts the sign-in and task records to and from two forms: a box record, where a value is
 * found by its position, and a JSON object, where it is found by its key. A type's toRecord() and
 * fromRecord() must agree on the positions, which also stand in the header's field table, and its
 * toJson() and fromJson() must agree on the keys. The calendar and summary records pass their
 * nested lists through helpers, so a change to SignInDay or ActivityTask also reaches the records
 * that contain them.
 */
#include "app/wallet/services/records/activity_records.h"

#include "app/wallet/services/records/record_json.h"

namespace qv::wallet {

using namespace qv::json;
using recordjson::value;

// --- SignInDay ---------------------------------------------------------------

BoxRecord SignInDay::toRecord() const
{
    return BoxRecord(kTypeId, {day, signAt, flagA, flagB});
}

std::optional<SignInDay> SignInDay::fromRecord(const BoxRecord &r)
{
    // A missing flag reads as false, while day and signAt keep their absence as an empty member.
    // The result holds a day even for a record without fields.
    return SignInDay{r.integer(0), r.text(1), r.boolean(2).value_or(false), r.boolean(3).value_or(false)};
}

Json SignInDay::toJson() const
{
    // The two flags are left out: a day with flagA true comes back from fromJson() with flagA
    // false and no longer compares equal to the first one.
    Json o = Json::object();
    o["day"] = value(day);
    o["signAt"] = value(signAt);
    return o;
}

SignInDay SignInDay::fromJson(const Json &o)
{
    SignInDay d;
    d.day = optInteger(o, {"day"});
    d.signAt = optText(o, {"signAt"});
    return d;
}

// --- ActivityCalendarModel ------------------------------------------------------

BoxRecord ActivityCalendarModel::toRecord() const
{
    return BoxRecord(kTypeId, {consecutiveSignDays, totalDays, writeRecordList(days)});
}

std::optional<ActivityCalendarModel> ActivityCalendarModel::fromRecord(const BoxRecord &r)
{
    // The values go to the members in declaration order. Both counts have the same type, so
    // swapping them in the struct would still compile and exchange them silently.
    return ActivityCalendarModel{r.integer(0), r.integer(1), readRecordList<SignInDay>(r, 2)};
}

Json ActivityCalendarModel::toJson() const
{
    Json o = Json::object();
    o["consecutiveSignDays"] = value(consecutiveSignDays);
    o["totalDays"] = value(totalDays);
    o["days"] = recordjson::list(days);
    return o;
}

ActivityCalendarModel ActivityCalendarModel::fromJson(const Json &o)
{
    return ActivityCalendarModel{optInteger(o, {"consecutiveSignDays"}), optInteger(o, {"totalDays"}),
                                 recordjson::readList<SignInDay>(o, "days")};
}

// --- ActivityTask --------------------------------------------------------------

BoxRecord ActivityTask::toRecord() const
{
    // resetType stands fifth, so fromRecord() reads it at index 4. A field inserted before it
    // would shift the indexes for records already stored; a new one belongs at the end.
    return BoxRecord(kTypeId, {taskId, points, target, progress, resetType});
}

std::optional<ActivityTask> ActivityTask::fromRecord(const BoxRecord &r)
{
    return ActivityTask{r.text(0), r.integer(1), r.integer(2), r.integer(3), r.text(4)};
}

Json ActivityTask::toJson() const
{
    Json o = Json::object();
    o["taskId"] = value(taskId);
    o["points"] = value(points);
    o["target"] = value(target);
    o["progress"] = value(progress);
    o["resetType"] = value(resetType);
    return o;
}

ActivityTask ActivityTask::fromJson(const Json &o)
{
    return ActivityTask{optText(o, {"taskId"}), optInteger(o, {"points"}), optInteger(o, {"target"}),
                        optInteger(o, {"progress"}), optText(o, {"resetType"})};
}

// --- ActivitySummaryModel --------------------------------------------------------

BoxRecord ActivitySummaryModel::toRecord() const
{
    return BoxRecord(kTypeId, {pointsBalance, nftCount, writeRecordList(tasks), writeRecordList(weekDay)});
}

std::optional<ActivitySummaryModel> ActivitySummaryModel::fromRecord(const BoxRecord &r)
{
    // The two lists differ in element type, so index 2 must stay with the tasks and index 3 with
    // the days.
    return ActivitySummaryModel{r.integer(0), r.integer(1), readRecordList<ActivityTask>(r, 2),
                                readRecordList<SignInDay>(r, 3)};
}

Json ActivitySummaryModel::toJson() const
{
    Json o = Json::object();
    o["pointsBalance"] = value(pointsBalance);
    o["nftCount"] = value(nftCount);
    o["tasks"] = recordjson::list(tasks);
    o["weekDay"] = recordjson::list(weekDay);
    return o;
}

ActivitySummaryModel ActivitySummaryModel::fromJson(const Json &o)
{
    return ActivitySummaryModel{optInteger(o, {"pointsBalance"}), optInteger(o, {"nftCount"}),
                                recordjson::readList<ActivityTask>(o, "tasks"),
                                recordjson::readList<SignInDay>(o, "weekDay")};
}

} // namespace qv::wallet

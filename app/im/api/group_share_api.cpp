/*
 * Marks, unmarks and lists a group's shared materials. The two changes are sent through GroupApi's
 * management sender and share its result rules. The listing posts its own query with a time limit,
 * then passes the returnValue to parseGroupShareQuery, logging each outcome.
 */
#include "app/im/api/group_share_api.h"

#include "app/im/api/group_api.h"
#include "app/im/rest/rest_client.h"
#include "platform/log.h"

namespace {
constexpr QStringView kTag = u"[群共享] ";
}

QList<GroupShareItem> parseGroupShareQuery(const Json &value)
{
    QList<GroupShareItem> out;
    // Works on a copy, so that a list sent as JSON text and one sent directly take the same path
    // below.
    Json decoded = value;
    if (value.is_string()) {
        const std::optional<Json> parsed = qv::json::parse(value.get<std::string>());
        if (!parsed)
            return out;
        decoded = *parsed;
    }
    if (!decoded.is_array())
        return out;
    for (const Json &item : decoded) {
        if (item.is_object())
            out.append(GroupShareItem::fromJson(item));
    }
    return out;
}

QCoro::Task<GroupShareApi::TextResult> GroupShareApi::mark(QString gid, QString sourceFp)
{
    Json d = Json::object();
    d["gid"] = qv::json::utf8(gid);
    d["source_fp"] = qv::json::utf8(sourceFp);
    // The local GroupApi lives in this coroutine's frame. The co_await keeps it there until
    // postMgr ends; returning the task unawaited would leave it with a destroyed object.
    GroupApi groups(m_rest);
    co_return co_await groups.postMgr(28, std::move(d));
}

QCoro::Task<GroupShareApi::TextResult> GroupShareApi::remove(QString gid, QString sourceFp)
{
    Json d = Json::object();
    d["gid"] = qv::json::utf8(gid);
    d["source_fp"] = qv::json::utf8(sourceFp);
    GroupApi groups(m_rest);
    co_return co_await groups.postMgr(29, std::move(d));
}

QCoro::Task<std::optional<QList<GroupShareItem>>> GroupShareApi::query(QString gid, int msgType, qint64 beforeId)
{
    qv::log::debugLine(qv::log::im(), kTag, QStringLiteral("query 1016-25-22 gid=%1 type=%2 before=%3").arg(gid).arg(msgType).arg(beforeId));
    Json d = Json::object();
    d["gid"] = qv::json::utf8(gid);
    d["msg_type"] = msgType;
    d["before_id"] = beforeId;
    // The page size is fixed; a caller moves on by passing a smaller beforeId.
    d["count"] = kPageSize;
    const RestResponse r = co_await m_rest.post(1016, 25, 22, d, std::nullopt, queryTimeoutMs);
    // An uncompleted call and a refusal both answer none and differ only in the log line.
    if (r.failed()) {
        qv::log::debugLine(qv::log::im(), kTag, QStringLiteral("query 异常: ") + r.error);
        co_return std::nullopt;
    }
    if (!r.success) {
        qv::log::debugLine(qv::log::im(), kTag, QStringLiteral("query 失败 success=false rv=")
                                     + r.returnValueAsString().value_or(QStringLiteral("null")));
        co_return std::nullopt;
    }
    // A success whose value is not a list gives an empty page here, not none.
    QList<GroupShareItem> items = parseGroupShareQuery(r.returnValue);
    qv::log::debugLine(qv::log::im(), kTag, QStringLiteral("query 成功 %1 条").arg(items.size()));
    co_return items;
}

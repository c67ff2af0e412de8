#pragma once

#include "app/core/models/group_share_item.h"
#include "app/im/rest/api_result.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class RestClient;

// A group's shared materials (processor 1016): marking a message as shared,
// removing the mark, and listing them page by page.
class GroupShareApi
{
public:
    using TextResult = ApiResult<std::optional<QString>>;
    static constexpr int kPageSize = 32;
    static constexpr int kQueryTimeoutMs = 12000;

    // `rest` must outlive every call.
    explicit GroupShareApi(RestClient &rest) : m_rest(rest) {}

    // `sourceFp`: the message's groupShareFingerprint().
    QCoro::Task<TextResult> mark(QString gid, QString sourceFp);
    QCoro::Task<TextResult> remove(QString gid, QString sourceFp);
    // One page older than `beforeId` (0 for the newest); none when the
    // request failed or timed out.
    QCoro::Task<std::optional<QList<GroupShareItem>>> query(QString gid, int msgType, qint64 beforeId);

    int queryTimeoutMs = kQueryTimeoutMs;

private:
    RestClient &m_rest;
};

// The list of a query's returnValue: a JSON text is decoded first; every
// object element becomes an item; anything else gives an empty list.
QList<GroupShareItem> parseGroupShareQuery(const Json &value);

/*
 * Runs the paging of the four tabs and keeps them in step with removals on the server.
 * ensureLoaded() and retry() both lead into loadMore(), which marks the tab, awaits one query and
 * hands the answer to GroupShareRules::takePage(). Listeners learn of new state through
 * tabChanged() and read it back with tab(). The session is held weakly, so it is tested before
 * each use.
 */
#include "app/social/groups/group_share_service.h"

#include "app/im/api/group_share_api.h"
#include "app/social/groups/group_port.h"
#include "platform/log.h"

using GroupShareRules::Tab;

namespace {

constexpr QStringView kTag = u"[群共享] ";

} // namespace

GroupShareService::GroupShareService(GroupPort &session, QString gid, QObject *parent)
    : QObject(parent), m_session(&session), m_gid(std::move(gid))
{
    const QList<int> types = GroupShareRules::tabTypes();
    // tabTypes() must list at least kTabs types, in tab order.
    for (int i = 0; i < kTabs; ++i)
        m_tabs[size_t(i)].msgType = types[i];
}

QString GroupShareService::myUid() const
{
    return m_session ? m_session->myUid() : QString();
}

QString GroupShareService::myToken() const
{
    return m_session ? m_session->myToken() : QString();
}

void GroupShareService::ensureLoaded(int index)
{
    const Tab &t = m_tabs[size_t(index)];
    // The task is not awaited: a QCoro task starts at once and runs on by itself, and its outcome
    // arrives as tabChanged().
    if (!t.loaded && !t.loading)
        loadMore(index);
}

QCoro::Task<void> GroupShareService::loadMore(int index)
{
    // The service may be destroyed while the query is pending; this guard is what tells after the
    // co_await.
    QPointer<GroupShareService> self(this);
    Tab &t = m_tabs[size_t(index)];
    // After a failed first page hasMore is false, so scrolling can't start another request;
    // retry() has to reset it.
    if (t.loading || !t.hasMore)
        co_return;
    const QString uid = myUid();
    if (m_gid.isEmpty() || uid.isEmpty() || !m_session) {
        qv::log::debugLine(qv::log::social(), kTag, QStringLiteral("gid/uid 为空，无法查询"));
        t.loaded = true;
        t.failed = true;
        t.loading = false;
        emit tabChanged(index);
        co_return;
    }
    // Set before the co_await, so a second scroll during the request returns at the check above
    // instead of fetching the same page twice.
    t.loading = true;
    t.failed = false;
    const qint64 before = GroupShareRules::beforeIdOf(t);
    qv::log::debugLine(qv::log::social(), kTag,
                       QStringLiteral("开始拉取 type=%1 gid=%2 cursor=%3").arg(t.msgType).arg(m_gid).arg(before));
    GroupShareApi api(m_session->restClient());
    auto query = api.query(m_gid, t.msgType, before);
    const std::optional<QList<GroupShareItem>> page = co_await query;
    // From here on members are touched again, which is valid just while the service lives.
    if (!self)
        co_return;
    Tab &tab = m_tabs[size_t(index)];
    const bool report = GroupShareRules::takePage(tab, page);
    qv::log::debugLine(qv::log::social(), kTag, QStringLiteral("拉取结束 type=%1 n=%2 err=%3")
                                                    .arg(tab.msgType)
                                                    .arg(tab.items.size())
                                                    .arg(tab.failed ? QStringLiteral("true") : QStringLiteral("false")));
    if (report)
        emit pageFailed(index);
    emit tabChanged(index);
}

void GroupShareService::retry(int index)
{
    Tab &t = m_tabs[size_t(index)];
    t.hasMore = true;
    t.loaded = false;
    t.failed = false;
    t.loading = false;
    // Runs synchronously up to its first suspension, so `loading` is normally set by the time
    // tabChanged() below is emitted and the page shows the loading phase. The flags must be reset
    // first, or the call would return early.
    loadMore(index);
    emit tabChanged(index);
}

QCoro::Task<GroupShareService::Removal> GroupShareService::remove(QString sourceFp)
{
    QPointer<GroupShareService> self(this);
    if (!m_session)
        co_return Removal::networkError;
    GroupShareApi api(m_session->restClient());
    auto removing = api.remove(m_gid, sourceFp);
    const GroupShareApi::TextResult reply = co_await removing;
    // The server may have removed the item by now, but with the service gone the result is
    // reported as networkError.
    if (!self)
        co_return Removal::networkError;
    const std::optional<QString> text = reply.ok() ? *reply : std::nullopt;
    if (!text)
        co_return Removal::networkError;
    if (*text == QLatin1String("2"))
        co_return Removal::ownerOnly;
    if (*text != QLatin1String("1"))
        co_return Removal::refused;
    // Each tab drops its first item with this fingerprint, and just the tabs that changed are
    // announced.
    for (int index = 0; index < kTabs; ++index) {
        QList<GroupShareItem> &items = m_tabs[size_t(index)].items;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].locateFp() == sourceFp) {
                items.removeAt(i);
                emit tabChanged(index);
                break;
            }
    }
    co_return Removal::removed;
}

void GroupShareService::setTabForShots(int index, const QList<GroupShareItem> &items)
{
    Tab &t = m_tabs[size_t(index)];
    t.items = items;
    t.loaded = true;
    // With `loaded` set and hasMore off, neither ensureLoaded() nor loadMore() will send a request
    // for this tab.
    t.hasMore = false;
    emit tabChanged(index);
}

/*
 * Holds the catalogue state behind the home page and fills it through the port. Each loader is a
 * coroutine that waits for one port call, stores the result and emits changed(), whereupon the
 * page reads the state through the getters. The page number and the loading, failure and has-more
 * flags together decide whether another page may start and which subtitle and footer appear. The
 * banner timer only announces the next index; the stored one follows when the carousel reports
 * back through setBannerIndex().
 */
#include "app/web3/center/dapp_center_home.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/account/halvento_surface_policy.h"
#include "app/web3/center/dapp_center_port.h"

#include "platform/log.h"

#include <QSet>

DappCenterHome::DappCenterHome(DappCenterPort &port, QObject *parent) : QObject(parent), m_port(&port)
{
    m_bannerTimer.setSingleShot(false);
    connect(&m_bannerTimer, &QTimer::timeout, this, &DappCenterHome::onBannerTick);
}

bool DappCenterHome::hasFeatured() const
{
    for (const DappInfo &d : m_dapps) {
        if (d.isFeatured)
            return true;
    }
    return false;
}

QList<DappInfo> DappCenterHome::featured() const
{
    QList<DappInfo> out;
    for (const DappInfo &d : m_dapps) {
        if (d.isFeatured && out.size() < 4)
            out.append(d);
    }
    return out;
}

QString DappCenterHome::subtitleText() const
{
    if (m_loading)
        return AppStrings::s(QStringLiteral("dapp.loading"));
    if (m_listFailed)
        return AppStrings::s(QStringLiteral("dapp.loadFailed"));
    if (m_dapps.isEmpty())
        return AppStrings::s(QStringLiteral("dapp.tools"));
    return AppStrings::count(QStringLiteral("dapp.toolsCount"), m_dapps.size());
}

std::optional<QString> DappCenterHome::footerText() const
{
    // No value hides the footer while there is nothing to list yet; the empty string further down
    // keeps it shown but blank, for a catalogue that loaded without entries.
    if (m_dapps.isEmpty() && (m_loading || m_listFailed))
        return std::nullopt;
    if (m_loadingMore)
        return AppStrings::s(QStringLiteral("dapp.loading"));
    if (m_hasMore)
        return AppStrings::s(QStringLiteral("dapp.loadMore"));
    if (m_dapps.isEmpty())
        return QString();
    return AppStrings::s(QStringLiteral("dapp.noMore"));
}

QCoro::Task<void> DappCenterHome::bootstrap()
{
    // A QCoro task runs up to its first wait as soon as it is called, so the three loads overlap
    // although they are awaited in turn. This object may be destroyed during the waits, hence the
    // check before loadList() touches members.
    QPointer<DappCenterHome> self(this);
    QCoro::Task<void> categories = loadCategories();
    QCoro::Task<void> ads = loadAds();
    QCoro::Task<void> auths = loadMyAuthorizations();
    co_await categories;
    co_await ads;
    co_await auths;
    if (!self)
        co_return;
    co_await loadList(true);
}

QCoro::Task<void> DappCenterHome::refresh()
{
    QCoro::Task<void> categories = loadCategories();
    QCoro::Task<void> ads = loadAds();
    QCoro::Task<void> auths = loadMyAuthorizations();
    // Clears the list and emits changed() before its first wait, so the loading state shows at
    // once.
    QCoro::Task<void> list = loadList(true);
    co_await categories;
    co_await ads;
    co_await auths;
    co_await list;
}

QCoro::Task<void> DappCenterHome::loadList(bool refresh)
{
    if (refresh) {
        m_loading = true;
        m_listFailed = false;
        m_page = 1;
        m_hasMore = true;
        m_dapps.clear();
        emit changed();
    }
    if (!m_port)
        co_return;
    QPointer<DappCenterHome> self(this);
    // A copy, because a refresh can set m_page back to 1 while this request waits.
    const int page = m_page;
    const QString noKeyword;
    const DappApiOutcome<DappListPage> result = co_await m_port->listDapps(0, noKeyword, page);
    if (!self)
        co_return;
    if (!result.ok()) {
        qv::log::line(qv::log::web3(), u"[DappCenter] ", QStringLiteral("listDapps 失败: ") + result.error->toString());
        m_loading = false;
        m_loadingMore = false;
        // Only a failed first page brings up the failure state; a later one keeps the entries
        // listed. With 3 pages loaded, a scroll makes m_page 4, the failure returns it to 3 and
        // the next scroll asks for 4 again.
        if (m_page == 1)
            m_listFailed = true;
        else if (m_page == page)
            --m_page; // the next scroll asks for the same page again
        emit changed();
        co_return;
    }
    const QList<DappInfo> visible =
        m_port ? HalventoSurfacePolicy::visibleDappInfos(result.value.items, m_port->walletFeaturesEnabled())
               : result.value.items;
    if (refresh || m_page == 1) {
        m_dapps = visible;
    } else {
        // A page that overlaps what is shown (the catalogue moved between
        // requests) adds only the entries not listed yet.
        QSet<QString> shown;
        for (const DappInfo &d : m_dapps)
            shown.insert(d.id);
        for (const DappInfo &d : visible) {
            // Entries without an id cannot be compared, so they are appended regardless. Recording
            // each id as it is added also drops a repeat within the same page.
            if (d.id.isEmpty() || !shown.contains(d.id)) {
                m_dapps.append(d);
                shown.insert(d.id);
            }
        }
    }
    // The size counts entries left by the surface policy and may stay below the total, so a page
    // without items ends the paging too: 38 listed of 40 and an empty page give false.
    m_hasMore = m_dapps.size() < result.value.total && !result.value.items.isEmpty();
    m_loading = false;
    m_loadingMore = false;
    m_listFailed = false;
    emit changed();
}

bool DappCenterHome::onScrolledNearEnd()
{
    if (m_loadingMore || !m_hasMore || m_listFailed || m_loading)
        return false;
    // Set before changed() goes out: the page's sync can move the scroll bar and call this method
    // again, which the flag then turns away.
    m_loadingMore = true;
    ++m_page;
    emit changed();
    QCoro::connect(loadList(false), this, [] {});
    return true;
}

QCoro::Task<void> DappCenterHome::loadCategories()
{
    if (!m_port)
        co_return;
    QPointer<DappCenterHome> self(this);
    QList<DappCategory> categories = co_await m_port->listCategories();
    if (!self)
        co_return;
    m_categories = std::move(categories);
    emit changed();
}

QCoro::Task<void> DappCenterHome::loadAds()
{
    if (!m_port)
        co_return;
    QPointer<DappCenterHome> self(this);
    QList<DiscoverAdvertisement> ads = co_await m_port->fetchActiveAds();
    if (!self)
        co_return;
    m_ads = std::move(ads);
    m_bannerIndex = 0;
    restartBannerTimer();
    emit changed();
}

QCoro::Task<void> DappCenterHome::loadMyAuthorizations()
{
    if (!m_port)
        co_return;
    QPointer<DappCenterHome> self(this);
    QList<DappAuthorization> list = co_await m_port->listMyAuthorizations();
    if (!self)
        co_return;
    m_authorizations = std::move(list);
    emit changed();
}

void DappCenterHome::reloadAuthorizationsLater(int ms)
{
    // With this object as context, the timer's call is dropped if the object is destroyed first.
    QTimer::singleShot(ms, this, [this] { QCoro::connect(loadMyAuthorizations(), this, [] {}); });
}

void DappCenterHome::restartBannerTimer()
{
    m_bannerTimer.stop();
    if (m_ads.size() < 2)
        return;
    m_bannerTimer.start(bannerIntervalMs);
}

void DappCenterHome::setBannerIndex(int index)
{
    // An unchanged index emits nothing, which spares the page a needless sync.
    if (index == m_bannerIndex)
        return;
    m_bannerIndex = index;
    emit changed();
}

void DappCenterHome::onBannerTick()
{
    if (m_ads.size() < 2)
        return;
    // Wraps at the end: with 3 ads, index 2 leads to 0. m_bannerIndex stays as it is, so an
    // advance the page ignores is announced again at the next tick.
    const int next = (m_bannerIndex + 1) % int(m_ads.size());
    emit bannerAdvance(next);
}

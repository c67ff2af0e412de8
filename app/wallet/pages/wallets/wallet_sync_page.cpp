/*
 * Builds a page that copies one account to further chains picked from a searchable list, then
 * returns to the home page when the sync succeeds. The constructor lays out the widgets and loads
 * the chains that already hold the account's address and the networks on offer. Typing and tapping
 * change only the filter and the selection, and each then redraws the rows from that state. The
 * start button hands the selected networks to WalletManager in a coroutine that may outlive the
 * page.
 */
#include "app/wallet/pages/wallets/wallet_sync_page.h"

#include "app/wallet/pages/wallets/wallets_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/network_icon_view.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/wallet_container.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::wallet {

// A null host is replaced by the one found from the context, so a caller may pass null when the
// context belongs to a wallet host.
void WalletSyncPage::show(QWidget *context, WalletHost *host, const AccountAddressData &account)
{
    pushWalletPage(context, new WalletSyncPage(host ? host : WalletHost::of(context), account),
                   QStringLiteral("/wallet_sync"));
}

// Matches a case-insensitive substring of the symbol, name or chain id: "ET" becomes "et" and
// finds a symbol "ETH". The query isn't trimmed, so a blank counts as a character to match.
// Results keep the order of the input.
QList<NetworkData> WalletSyncPage::filterNetworks(const QList<NetworkData> &all, const QString &query)
{
    const QString q = query.toLower();
    // An empty string is contained in every string, so without this exit a blank query would
    // return all networks. The empty list means "no filter" to shownNetworks().
    if (q.isEmpty())
        return {};
    QList<NetworkData> found;
    for (const NetworkData &n : all) {
        if (n.symbol.toLower().contains(q) || n.name.toLower().contains(q) || n.chainid.toLower().contains(q))
            found.append(n);
    }
    return found;
}

// Order matters at the end: loadData() fills m_listBox through rebuildList(), so the list layout
// must exist by then.
WalletSyncPage::WalletSyncPage(WalletHost *host, AccountAddressData account, QWidget *parent)
    : QWidget(parent), m_host(host), m_account(std::move(account))
{
    setObjectName(QStringLiteral("wallet-sync-page"));
    auto *frame = new WalletPageFrame(wt(QStringLiteral("wallet_sync")), MobileTone::color(&MobileTone::surface), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    QVBoxLayout *body = frame->body();
    body->setContentsMargins(WalletStyle::Wallets::kSyncMargins);

    // The art and the hint share one widget so that eventFilter() can hide both at once while the
    // search field has focus.
    m_header = new QWidget(frame);
    auto *hb = new QVBoxLayout(m_header);
    hb->setContentsMargins(WalletStyle::Wallets::kSyncHeaderMargins);
    hb->setSpacing(WalletStyle::Wallets::kSyncHeaderSpacing);
    auto *art = new AppCard({&MobileTone::accentSoft, WalletStyle::Wallets::kSyncArtRadius}, m_header);
    art->setFixedSize(WalletStyle::Wallets::kSyncArt);
    auto *ab = new QHBoxLayout(art);
    ab->addWidget(new AppIconView(QStringLiteral("sync"), WalletStyle::Wallets::kSyncArtIcon, MobileTone::color(&MobileTone::accentText),
                                  art),
                  0, Qt::AlignCenter);
    hb->addWidget(art, 0, Qt::AlignHCenter);
    hb->addWidget(plainLabel(wt(QStringLiteral("wallet_sync_hint")), WalletStyle::Wallets::kSyncHint, m_header));
    body->addWidget(m_header);
    body->addWidget(new TitleWithLeftLine(wt(QStringLiteral("please_select_network")), frame));
    body->addSpacing(WalletStyle::Wallets::kSyncSearchGap);

    auto *search = new AppCard({&MobileTone::fillMuted, WalletStyle::Wallets::kSyncSearchRadius}, frame);
    search->setFixedHeight(WalletStyle::Wallets::kSyncSearchHeight);
    auto *sr = new QHBoxLayout(search);
    sr->setContentsMargins(WalletStyle::Wallets::kSyncSearchPadding);
    sr->setSpacing(WalletStyle::Wallets::kSyncSearchSpacing);
    sr->addWidget(new AppIconView(QStringLiteral("search"), WalletStyle::Wallets::kSyncSearchIcon, MobileTone::color(&MobileTone::muted),
                                  search));
    auto *searchField = new AppTextField(boxlessFieldLook(), search);
    m_search = searchField;
    m_search->setObjectName(QStringLiteral("wallet-sync-search"));
    searchField->setHint([] { return wt(QStringLiteral("search_network_hint")); });
    sr->addWidget(m_search, 1);
    // Clearing the field emits textChanged, so the handler below resets the filter, hides this
    // button and redraws the list; nothing more is needed here.
    AppTapArea *clear = AppTapArea::holder([this] { m_search->clear(); }, search);
    clear->setFixedSize(WalletStyle::Wallets::kSyncClear, WalletStyle::Wallets::kSyncClear);
    auto *cl = new QHBoxLayout(clear);
    cl->setContentsMargins(0, 0, 0, 0);
    auto *clearIcon = new AppIconView(QStringLiteral("cancel"), WalletStyle::Wallets::kSyncSearchIcon, MobileTone::color(&MobileTone::muted),
                                      clear);
    // Lets the click pass through the icon to the tap area around it.
    clearIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    cl->addWidget(clearIcon);
    clear->hide();
    m_clear = clear;
    sr->addWidget(clear);
    body->addWidget(search);
    body->addSpacing(WalletStyle::Wallets::kSyncListGap);

    m_list = new QWidget(frame);
    m_listBox = new QVBoxLayout(m_list);
    m_listBox->setContentsMargins(0, 0, 0, 0);
    m_listBox->setSpacing(0);
    body->addWidget(m_list);
    body->addStretch(1);

    auto *start = nextBottomButton(wt(QStringLiteral("start_sync")), [this] { startSync(); });
    start->setObjectName(QStringLiteral("wallet-sync-start"));
    frame->addBottom(start);

    // The filter must be updated before rebuildList(), which reads it through shownNetworks().
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filtered = filterNetworks(m_all, text);
        m_clear->setVisible(!text.isEmpty());
        rebuildList();
    });
    m_search->installEventFilter(this);
    loadData();
}

void WalletSyncPage::loadData()
{
    // Without a host or its data the page stays open with an empty list.
    if (!m_host || !m_host->data())
        return;
    // Looked up by address, and done before rebuildList() so that the first drawing already marks
    // these chains as taken.
    for (const QString &chainId : AccountBook(*m_host->data()).chainsOf(m_account.address))
        m_existing.insert(chainId, true);
    m_all = NetworkBook(*m_host->data()).evm();
    rebuildList();
}

// An empty m_filtered stands for "no filter", so a query that matches nothing shows the full list,
// just as a blank one does.
QList<NetworkData> WalletSyncPage::shownNetworks() const
{
    return m_filtered.isEmpty() ? m_all : m_filtered;
}

bool WalletSyncPage::headerVisible() const
{
    // isHidden() reads the widget's own hide flag, so the answer is right even while the page
    // itself isn't on screen, where isVisible() would be false.
    return !m_header->isHidden();
}

bool WalletSyncPage::eventFilter(QObject *watched, QEvent *event)
{
    // The header gives its space to the list while the field has focus and comes back when focus
    // leaves. The event is only observed and still reaches the field.
    if (watched == m_search && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_header->setVisible(event->type() == QEvent::FocusOut);
    return QWidget::eventFilter(watched, event);
}

// Toggles a network. m_selected holds the data and m_order the tap order, and both must change
// together because startSync() looks up each id of m_order in m_selected. Tapping A, B, A, A
// leaves the order B, A: the third tap removes A and the fourth appends it at the end.
void WalletSyncPage::tapNetwork(const QString &chainId)
{
    // A chain that already has the account can't be selected, so it never reaches the sync.
    if (existsOn(chainId))
        return;
    if (m_selected.contains(chainId)) {
        m_selected.remove(chainId);
        m_order.removeAll(chainId);
    } else {
        // Searches m_all, not the filtered list, and an unknown id changes nothing.
        for (const NetworkData &n : std::as_const(m_all)) {
            if (n.chainid == chainId) {
                m_selected.insert(chainId, n);
                m_order.append(chainId);
                break;
            }
        }
    }
    rebuildList();
}

void WalletSyncPage::rebuildList()
{
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The widget goes through deleteLater() because a tap on a row leads here while that row's
    // handler is still running; hiding it first keeps old rows from showing beside the new ones.
    while (QLayoutItem *item = m_listBox->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->hide(), w->deleteLater();
        delete item;
    }
    for (const NetworkData &n : shownNetworks()) {
        // The id is copied into the handler because n refers to a temporary list that is gone
        // after the loop.
        AppTapArea *row = AppTapArea::holder([this, id = n.chainid] { tapNetwork(id); }, m_list, WalletStyle::Wallets::kSyncRow);
        // A soft rule under each row: half a pixel, antialiased.
        row->setContent([row](QPainter &p) {
            p.fillRect(QRectF(0, row->height() - WalletStyle::Wallets::kSyncRowRule, row->width(), WalletStyle::Wallets::kSyncRowRule),
                       MobileTone::color(&MobileTone::divider));
        });
        row->setObjectName(QStringLiteral("wallet-sync-network-") + n.chainid);
        row->setFixedHeight(WalletStyle::Wallets::kSyncRowHeight);
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(WalletStyle::Wallets::kSyncRowSpacing);
        auto *icon = new NetworkIconView(n.chainid, n.chainType, QString(), n.name, WalletStyle::Wallets::kSyncRowIcon, n.chainLogo, row);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(icon);
        auto *name = plainLabel(n.name, WalletStyle::Wallets::kSyncRowName, row, false);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(name, 1);
        QString mark = QStringLiteral("radio_button_unchecked");
        QColor color = MobileTone::color(&MobileTone::muted);
        // Chains that already have the account are tested first and get the grey mark; selected
        // ones get the same icon in the accent colour.
        if (existsOn(n.chainid)) {
            mark = QStringLiteral("check_circle");
            color = MobileTone::color(&MobileTone::hint); // grey, not the chosen blue, yet visible
        } else if (m_selected.contains(n.chainid)) {
            mark = QStringLiteral("check_circle");
            color = MobileTone::color(&MobileTone::accentText);
        }
        auto *m = new AppIconView(mark, WalletStyle::Wallets::kSyncRowMark, color, row);
        m->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(m);
        m_listBox->addWidget(row);
    }
}

// The button drops the returned task, yet the coroutine still runs to its end. The result is false
// when the host, its data or its container is missing, or when the sync fails.
QCoro::Task<bool> WalletSyncPage::startSync()
{
    if (!m_host || !m_host->data() || !m_host->container())
        co_return false;
    // The user may close the page during the await, so members are reached only through this
    // guarded pointer afterwards.
    QPointer<WalletSyncPage> self(this);
    LoadingScope overlay(m_host->container()->dialogs().loading, LoadingDialog::Style::text);
    QList<NetworkData> networks;
    // Walks m_order so that the networks are passed in the order they were tapped.
    for (const QString &id : std::as_const(m_order))
        networks.append(m_selected.value(id));
    WalletManager manager(*m_host->data(), m_host->chainData());
    const bool synced = co_await manager.walletMultiChainSync(m_account, networks);
    overlay.hide();
    // After a failure the page stays open with its selection intact, so the user can start again.
    if (synced && self)
        pageUntil(self, QStringLiteral("/home_main"), self->m_host);
    co_return synced;
}

} // namespace qv::wallet

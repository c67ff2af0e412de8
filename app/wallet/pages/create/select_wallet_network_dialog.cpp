/*
 * Lets the user pick a network from a searchable list and hands the choice back to a waiting
 * coroutine. show opens the dialog and waits; a tap on a row closes the route with a text key,
 * which show then looks up in the network book. loadData fills m_all from the book, m_shown holds
 * the entries on display, and rebuildList turns m_shown into rows. The rows refer to m_shown by
 * index, so a change to it has to be followed by rebuildList. The list is loaded again when the
 * chain list changes or a custom network has been added.
 */
#include "app/wallet/pages/create/select_wallet_network_dialog.h"

#include "app/wallet/pages/create/create_style.h"

#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/network_icon_view.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/utils/wallet_kit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

QLabel *label(const QString &text, const TextLook &look, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    // Qt's default format guesses whether a text is rich text, so a network name containing tags
    // would otherwise be rendered as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(look.font());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, look.ink());
    l->setPalette(pal);
    return l;
}

// One network: icon, name (black bold) over symbol (grey), an arrow; a rule
// under it from the text's edge.
AppTapArea *networkRow(const NetworkData &network, std::function<void()> onTap, QWidget *parent)
{
    AppTapArea *area = AppTapArea::holder(std::move(onTap), parent, WalletStyle::Create::kNetworkRow);
    area->setFixedHeight(WalletStyle::Create::kNetworkRowHeight);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(WalletStyle::Create::kNetworkRowPadding);
    row->setSpacing(WalletStyle::Create::kNetworkRowSpacing);
    auto *icon = new NetworkIconView(network.chainid, network.chainType, QString(), network.name,
                                     WalletStyle::Create::kNetworkIcon, network.chainLogo, area);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(WalletStyle::Create::kNetworkTextsSpacing);
    // These labels start without a parent; adding the layout to the row's layout below makes them
    // children of the row.
    texts->addWidget(label(network.name, WalletStyle::Create::kNetworkName));
    texts->addWidget(label(network.symbol, WalletStyle::Create::kNetworkSymbol));
    row->addLayout(texts, 1);
    auto *arrow = new AppIconView(QStringLiteral("chevron_right"), WalletStyle::Create::kNetworkChevron,
                                  MobileTone::color(&MobileTone::icon), area);
    row->addWidget(arrow);
    // The icon, labels and arrow cover much of the row, and a tap on them has to count as a tap on
    // the row.
    area->letChildrenClickThrough();
    area->setContent([area](QPainter &p) {
        // The rule starts at the row's left padding and runs to the right edge: with a padding of
        // 16 and a width of 400 it is 384 wide, on the row's last pixel line.
        const int left = WalletStyle::Create::kNetworkRowPadding.left();
        p.fillRect(QRect(left, area->height() - 1, area->width() - left, 1), MobileTone::color(&MobileTone::divider));
    });
    return area;
}

} // namespace

SelectWalletNetworkDialog::SelectWalletNetworkDialog(WalletHost *host, QWidget *parent)
    : QWidget(parent), m_host(host), m_events(host && host->kit() ? &host->kit()->eventBus() : nullptr)
{
    setObjectName(QStringLiteral("select-wallet-network"));
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
    setPalette(bg);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(WalletStyle::Create::kPickerBarMargins);
    bar->addWidget(label(wt(u"select_wallet_network"), WalletStyle::Create::kPickerTitle));
    bar->addStretch(1);
    auto *close = walletIconButton(QStringLiteral("close"), WalletStyle::Create::kPickerClose, &MobileTone::text, this);
    close->setObjectName(QStringLiteral("network-dialog-close"));
    // Closes without a result, unlike selectNetwork, which passes the key of the chosen network.
    connect(close, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this); });
    bar->addWidget(close);
    page->addLayout(bar);

    auto *searchBox = new QWidget(this);
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(WalletStyle::Create::kPickerSearchMargins);
    auto *searchInner = new QWidget(searchBox);
    searchInner->setAutoFillBackground(true);
    QPalette sp = searchInner->palette();
    sp.setColor(QPalette::Window, MobileTone::color(&MobileTone::fill));
    searchInner->setPalette(sp);
    auto *inner = new QHBoxLayout(searchInner);
    inner->setContentsMargins(WalletStyle::Create::kPickerSearchPadding);
    inner->addWidget(new AppIconView(QStringLiteral("search"), WalletStyle::Create::kPickerSearchIcon,
                                     MobileTone::color(&MobileTone::hint), searchInner));
    AppTextFieldLook searchLook = boxlessFieldLook();
    searchLook.height = WalletStyle::Create::kPickerSearchHeight;
    searchLook.hint = &MobileTone::hint;
    auto *search = new AppTextField(searchLook, searchInner);
    m_search = search;
    m_search->setObjectName(QStringLiteral("network-search"));
    search->setHint([] { return wt(u"network_search_hint"); });
    inner->addWidget(m_search, 1);
    m_clear = walletIconButton(QStringLiteral("cancel"), WalletStyle::Create::kPickerClearIcon, &MobileTone::icon, searchInner);
    m_clear->setObjectName(QStringLiteral("network-search-clear"));
    m_clear->setVisible(false);
    inner->addWidget(m_clear);
    searchRow->addWidget(searchInner);
    page->addWidget(searchBox);

    auto *heading = label(wt(u"single_wallet_network"), WalletStyle::Create::kPickerHeading, this);
    heading->setContentsMargins(WalletStyle::Create::kPickerHeadingPadding);
    page->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *listHost = new QWidget;
    listHost->setAutoFillBackground(true);
    listHost->setPalette(bg);
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    // This stretch stays the last item of the list and keeps a short list at the top; rebuildList
    // counts on it being there.
    m_list->addStretch(1);
    scroll->setWidget(listHost);
    page->addWidget(scroll, 1);

    auto *add = nextBottomButton(wt(u"add_custom_network"), [this] {
        // The dialog is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would be gone with the temporary lambda after the
        // first suspension. The QPointer turns null if the dialog is destroyed while the custom
        // network page is open, hence the second test of self after the wait.
        [](QPointer<SelectWalletNetworkDialog> self) -> QCoro::Task<void> {
            // The custom network page of the window's routes; unset: nothing.
            const auto addCustomNetwork = walletRoutes(self, self ? self->m_host.data() : nullptr).addCustomNetwork;
            if (!self || !addCustomNetwork)
                co_return;
            const bool added = co_await addCustomNetwork(self);
            if (self && added)
                self->loadData();
        }(this);
    }, this);
    add->setObjectName(QStringLiteral("network-add-custom"));
    page->addWidget(add);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        onSearchChanged();
    });
    // Clearing the field emits textChanged, so the handler above also hides this button and brings
    // the full list back.
    connect(m_clear, &QAbstractButton::clicked, m_search, &QLineEdit::clear);
    m_events.listen<ChainListChangeEvent>([this](const ChainListChangeEvent &) { loadData(); });
    // The first load comes last, because rebuildList needs m_list and its stretch in place.
    loadData();
}

// Matches the trimmed query, ignoring case, as a part of the name or the symbol, so " eth " finds
// both "Ethereum" and "ETH". The chain id is not searched, a blank query returns the whole list,
// and the order of the networks is kept.
QList<NetworkData> SelectWalletNetworkDialog::filter(const QList<NetworkData> &all, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return all;
    QList<NetworkData> out;
    for (const NetworkData &n : all)
        if (n.name.toLower().contains(q) || n.symbol.toLower().contains(q))
            out.append(n);
    return out;
}

void SelectWalletNetworkDialog::loadData()
{
    DataService *data = m_host ? m_host->data() : nullptr;
    // Without a host or its data service the list stays as it is.
    if (!data)
        return;
    m_all = NetworkBook(*data).offered();
    m_shown = m_all;
    rebuildList();
}

void SelectWalletNetworkDialog::onSearchChanged()
{
    // Filters from m_all, not from the previous result, so deleting a letter brings networks back.
    m_shown = filter(m_all, m_search->text());
    rebuildList();
}

void SelectWalletNetworkDialog::selectNetwork(int shownIndex)
{
    if (shownIndex < 0 || shownIndex >= m_shown.size())
        return;
    // The key is the chain type, a line break and the chain id. A plain string travels through the
    // route's QVariant result, and show splits it at the same character, so both places have to
    // change together.
    closeWalletRoute(this, QVariant::fromValue(m_shown[shownIndex].chainType + u'\n' + m_shown[shownIndex].chainid));
}

void SelectWalletNetworkDialog::rebuildList()
{
    // Takes out everything but the trailing stretch. takeAt hands the item over to the caller and
    // does not delete its widget, so both are deleted here.
    while (m_list->count() > 1) {
        QLayoutItem *item = m_list->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_shown.size(); ++i) {
        // The row remembers its index in m_shown, not the network itself. This holds because the
        // rows are built anew whenever m_shown is replaced.
        AppTapArea *row = networkRow(m_shown[i], [this, i] { selectNetwork(i); }, m_list->parentWidget());
        row->setObjectName(QStringLiteral("network-row-") + m_shown[i].chainid);
        // Inserting at i keeps the rows in the order of m_shown and ahead of the stretch.
        m_list->insertWidget(i, row);
    }
}

// Returns the chosen network, or nothing when there is no host or navigator, the dialog closes
// without a choice, or the key cannot be used.
QCoro::Task<std::optional<NetworkData>> SelectWalletNetworkDialog::show(QWidget *context)
{
    QPointer<WalletHost> host = WalletHost::of(context);
    if (!host || !walletNavigatorFor(context, host))
        co_return std::nullopt;
    WalletDialogOptions options;
    options.fill = true;
    const QVariant chosen = co_await showWalletDialog(context, new SelectWalletNetworkDialog(host), options);
    // The host may have gone away while the dialog was open, so it and its data service are tested
    // again after the wait. A result that is not a string means that no row was chosen.
    if (!host || chosen.typeId() != QMetaType::QString || !host->data())
        co_return std::nullopt;
    const QStringList key = chosen.toString().split(u'\n');
    // A usable key has exactly two pieces; "a\n1" gives the type "a" and the id "1".
    if (key.size() != 2)
        co_return std::nullopt;
    // The network is read from the book at this point, so the caller gets the stored entry and not
    // the copy the dialog had listed.
    co_return NetworkBook(*host->data()).network(key[0], key[1]);
}

} // namespace qv::wallet

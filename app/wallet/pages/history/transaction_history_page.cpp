/*
 * Shows the stored transactions as tabs over a stack of scrolling lists, with a coin panel above
 * and receive and send buttons below when opened for one token. The controller holds the rows; the
 * page turns them into painted widgets and rebuilds a list when listChanged names it. Scrolling, a
 * changed scroll range, a tab change and a rebuild all lead to maybeLoadMore(), which may ask the
 * controller for the next page. Tab buttons, scroll areas, columns and shown counts are parallel
 * lists, all indexed by the position in the controller's tabs().
 */
#include "app/wallet/pages/history/transaction_history_page.h"

#include "app/wallet/pages/history/history_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/history/transaction_detail_page.h"
#include "app/wallet/pages/history/transaction_info.h"
#include "app/wallet/pages/widgets/common_app_bar.h"
#include "app/wallet/pages/widgets/network_icon_view.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "app/wallet/services/risk/risk_tips.h"
#include "app/wallet/services/utils/text_utils.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/kv/number_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::wallet {

namespace {

// One history item, painted: mark, title and amount, status or time with the
// counterpart address and its copy icon, and the risk label.
class TransactionRow : public AppTapArea
{
public:
    // `shown` is the direction the tab presents and sets the icon, the title, the amount's colour
    // and the counterpart. `own` is the transaction's own classification and goes into the amount
    // and symbol. The two differ when, say, a row classed as other is listed under the Transfer
    // tab. All texts except the status and time line are worked out here once, so painting only
    // measures and draws.
    TransactionRow(Transaction t, TransactionUIType shown, std::optional<bool> isTransferOut, bool showSymbol,
                   TransactionUIType own, std::optional<RiskTextInfo> risk, std::function<void()> onOpen,
                   std::function<void(QString)> onCopy, QWidget *parent)
        : AppTapArea(parent)
        , m_t(std::move(t))
        , m_shown(shown)
        , m_risk(std::move(risk))
        , m_onOpen(std::move(onOpen))
        , m_onCopy(std::move(onCopy))
    {
        setObjectName(QStringLiteral("transaction-row"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        connect(this, &QAbstractButton::clicked, this, [this] { activate(); });
        m_title = TransactionInfoExtension::typeNameForTab(shown, isTransferOut);
        m_amount = TransactionInfoExtension::priceForTab(m_t, own, isTransferOut);
        const QString symbol = TransactionInfoExtension::uiSymbol(m_t, own);
        if (showSymbol && !symbol.isEmpty())
            m_symbol = symbol;
        // For a received transaction the other side is the sender; for everything else, the other
        // type included, it is the recipient address.
        m_counterpart = shown == TransactionUIType::receive ? m_t.fromAddress : m_t.toAddress;
        // The taller height makes room for the chip that paintContent() draws from y = 62 to 80,
        // so the two must change together.
        setFixedHeight(m_risk ? WalletStyle::History::kRiskRowHeight : WalletStyle::History::kRowHeight);
        // The row is painted and has no child labels, so a screen reader gets its text from here.
        setAccessibleName(m_title + u' ' + m_amount);
    }

    QString title() const { return m_title; }
    QString amount() const { return m_amount; }

protected:
    void paintContent(QPainter &p) override
    {
        // Mark.
        p.setPen(Qt::NoPen);
        p.setBrush(MobileTone::color(&MobileTone::fillMuted));
        // The circle spans 16 to 52 across and the 18 pixel icon starts 9 inside it, at 25 and 23,
        // which centres it. The texts start at 64, 12 pixels after the circle.
        p.drawEllipse(QRectF(16, 14, 36, 36));
        p.drawPixmap(QRectF(25, 23, 18, 18), AppIcons::namedPixmap(TransactionTypeMark::iconOf(m_shown), 18, MobileTone::color(&MobileTone::text)),
                     QRectF());
        const qreal left = 64;
        const qreal right = width() - 16;
        // Amount and symbol at the right of the first line.
        const QColor amountColor = m_shown == TransactionUIType::transfer  ? MobileTone::color(&MobileTone::danger)
                                   : m_shown == TransactionUIType::receive ? MobileTone::color(&MobileTone::success)
                                                                           : WalletStyle::History::kRowAmount.ink();
        const QFont amountFont = WalletStyle::History::kRowAmount.font();
        const QFont symbolFont = WalletStyle::History::kRowSymbol.font();
        // The 4 is the gap between amount and symbol. In a row 360 wide `right` is 344; with a
        // symbol of 30 symbolWidth is 34, so the symbol starts at 344 - 34 + 4 = 314, and an
        // amount of 50 spans 260 to 310. Without a symbol the width is 0 and the amount ends at
        // `right`.
        const qreal symbolWidth = m_symbol.isEmpty() ? 0 : QFontMetricsF(symbolFont).horizontalAdvance(m_symbol) + 4;
        const qreal amountWidth = QFontMetricsF(amountFont).horizontalAdvance(m_amount);
        if (!m_symbol.isEmpty()) {
            p.setFont(symbolFont);
            p.setPen(WalletStyle::History::kRowSymbol.ink());
            p.drawText(QRectF(right - symbolWidth + 4, 12, symbolWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, m_symbol);
        }
        p.setFont(amountFont);
        p.setPen(amountColor);
        p.drawText(QRectF(right - symbolWidth - amountWidth, 12, amountWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   m_amount);
        // Title.
        const QFont titleFont = WalletStyle::History::kRowTitle.font();
        p.setFont(titleFont);
        p.setPen(WalletStyle::History::kRowTitle.ink());
        // The title takes what the amount and symbol leave, less a gap of 8, and is elided to fit.
        // With the widths above that is 344 - 34 - 50 - 8 - 64 = 188.
        const qreal titleWidth = right - symbolWidth - amountWidth - 8 - left;
        p.drawText(QRectF(left, 12, titleWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, titleWidth));
        // Status or time, then the counterpart.
        QString status;
        QColor statusColor = WalletStyle::History::kRowLine.ink();
        // The order matters: a row that isNotSent() accepts is shown as not sent even when its
        // code is -2, so the plain failure must be tested after it. Any other code shows the time
        // instead of a status.
        if (m_t.status == -1) {
            status = wt(u"confirming");
            statusColor = MobileTone::color(&MobileTone::warning);
        } else if (isNotSent(m_t)) {
            status = wt(u"transfer_not_sent_status");
            statusColor = MobileTone::color(&MobileTone::danger);
        } else if (m_t.status == -2) {
            status = wt(u"transfer_failed_status");
            statusColor = MobileTone::color(&MobileTone::danger);
        } else {
            status = TransactionInfoExtension::time(m_t);
        }
        const QFont small = WalletStyle::History::kRowLine.font();
        p.setFont(small);
        p.setPen(statusColor);
        // The address is shortened for display only; m_counterpart keeps it whole, and that is
        // what a click copies.
        const QString shortAddress = middleEllipsis(m_counterpart, 13, 6);
        // A long status (a larger font, a narrow page) gives way before the
        // counterpart and its copy icon do.
        const qreal statusRoom = right - left - QFontMetricsF(small).horizontalAdvance(shortAddress) - 30;
        if (QFontMetricsF(small).horizontalAdvance(status) > statusRoom)
            status = QFontMetricsF(small).elidedText(status, Qt::ElideRight, std::max<qreal>(statusRoom, 0));
        // Measured again because the text may just have been elided; the address and the copy area
        // are placed from this width.
        const qreal statusWidth = QFontMetricsF(small).horizontalAdvance(status);
        p.drawText(QRectF(left, 38, statusWidth + 2, 18), Qt::AlignLeft | Qt::AlignVCenter, status);
        const qreal addressLeft = left + statusWidth + 10;
        const qreal addressWidth = QFontMetricsF(small).horizontalAdvance(shortAddress);
        p.setPen(WalletStyle::History::kRowLine.ink());
        p.drawText(QRectF(addressLeft, 38, addressWidth + 2, 18), Qt::AlignLeft | Qt::AlignVCenter, shortAddress);
        // The click area follows the text, so it is stored at each paint for activate() to test.
        // It is a little taller than the line and reaches past the icon, which gives a larger
        // target. Before the first paint it is empty and matches no point.
        m_copyArea = QRectF(addressLeft, 36, addressWidth + 20, 22);
        p.drawPixmap(QRectF(addressLeft + addressWidth + 4, 41, 12, 12),
                     AppIcons::namedPixmap(QStringLiteral("content_copy"), 12, WalletStyle::History::kRowLine.ink()), QRectF());
        if (m_risk) {
            const QFont riskFont = WalletStyle::History::kRiskLabel.font();
            // The extra 12 leaves 6 on either side of the centred text.
            const qreal w = QFontMetricsF(riskFont).horizontalAdvance(m_risk->text) + 12;
            p.setPen(Qt::NoPen);
            p.setBrush(m_risk->color);
            p.drawRoundedRect(QRectF(left, 62, w, 18), 4, 4);
            p.setFont(riskFont);
            p.setPen(m_risk->textColor);
            p.drawText(QRectF(left, 62, w, 18), Qt::AlignCenter, m_risk->text);
        }
        // Divider, indented 64.
        p.setPen(QPen(MobileTone::color(&MobileTone::divider), 0.5));
        p.drawLine(QPointF(64, height() - 0.5), QPointF(width(), height() - 0.5));
    }

    // The clicked signal carries no position, so the press point is kept for activate() before the
    // base class handles the event.
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressAt = event->position();
        AppTapArea::mousePressEvent(event);
    }

private:
    // A click on the address or its icon copies the address; elsewhere, and
    // from the keyboard, it opens the transaction.
    void activate()
    {
        // Taking the point also clears it. Otherwise a keyboard activation after a click on the
        // address would find the old point and copy again instead of opening the transaction.
        const std::optional<QPointF> at = std::exchange(m_pressAt, std::nullopt);
        if (at && m_copyArea.contains(*at)) {
            if (m_onCopy)
                m_onCopy(m_counterpart);
            return;
        }
        if (m_onOpen)
            m_onOpen();
    }

    Transaction m_t;
    // The direction the tab presents, which can differ from the transaction's own type.
    TransactionUIType m_shown;
    std::optional<RiskTextInfo> m_risk;
    std::function<void()> m_onOpen;
    std::function<void(QString)> m_onCopy;
    QString m_title;
    QString m_amount;
    // Empty when the page is for one token or the transaction has no symbol; the amount then moves
    // to the right edge.
    QString m_symbol;
    QString m_counterpart;
    // In row coordinates, as of the last paint.
    QRectF m_copyArea;
    std::optional<QPointF> m_pressAt; // where the click's press began
};

// The empty-state picture: a tinted square with a white card of five bars.
class EmptyPicture : public QWidget
{
public:
    explicit EmptyPicture(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(WalletStyle::History::kEmptyPicture, WalletStyle::History::kEmptyPicture);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(MobileTone::color(&MobileTone::warnSoft));
        p.drawRoundedRect(QRectF(8, 8, 56, 56), 14, 14);
        // The card shares the centre (36, 36) of the tinted square, which spans 8 to 64.
        const QRectF card(21, 18, 30, 36);
        p.setPen(QPen(MobileTone::color(&MobileTone::divider), 1));
        p.setBrush(MobileTone::color(&MobileTone::surface));
        p.drawRoundedRect(card, 5, 5);
        p.setPen(Qt::NoPen);
        const qreal widths[] = {18, 14, 18, 10, 16};
        const QRgb tints[] = {WalletStyle::History::yellow(), WalletStyle::History::emptyBar(), WalletStyle::History::emptyBar(), WalletStyle::History::yellow(),
                              WalletStyle::History::emptyBar()};
        // The bars are 2 high and 5 apart from y = 27, so the last one ends at 49, inside the
        // card's bottom at 54. The widest, 18, leaves 6 on both sides of the card's 30.
        for (int i = 0; i < 5; ++i) {
            p.setBrush(QColor(tints[i]));
            p.drawRoundedRect(QRectF(card.left() + 6, card.top() + 9 + i * 5, widths[i], 2), 1, 1);
        }
    }
};

// The tab bar's label: the selected one dark and semi-bold over a yellow bar.
class TabLabel : public AppTapArea
{
public:
    TabLabel(QString text, std::function<void()> onTap, QWidget *parent)
        : AppTapArea(parent), m_text(std::move(text)), m_onTap(std::move(onTap))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_onTap)
                m_onTap();
        });
        setFixedHeight(WalletStyle::History::kTabHeight);
        // Measured in the font of the selected state even for an unselected tab, so that selecting
        // one does not change its minimum width and shift its neighbours.
        setMinimumWidth(QFontMetrics(WalletStyle::History::kTabSelected.font()).horizontalAdvance(m_text) + WalletStyle::History::kTabPadding);
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }

protected:
    void paintContent(QPainter &p) override
    {
        const TextLook &look = m_selected ? WalletStyle::History::kTabSelected : WalletStyle::History::kTab;
        p.setFont(look.font());
        p.setPen(look.ink());
        // The text is centred in the height above the lowest 4 pixels, which are kept for the bar
        // whether or not it is drawn, so the text does not jump on selection.
        p.drawText(rect().adjusted(0, 0, 0, -4), Qt::AlignCenter, m_text);
        if (m_selected) {
            // The painter still has the label's font here, so the bar is exactly as wide as the
            // text.
            const qreal w = QFontMetricsF(p.font()).horizontalAdvance(m_text);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(WalletStyle::History::yellow()));
            p.drawRoundedRect(QRectF((width() - w) / 2, height() - 4, w, 3), 1.5, 1.5);
        }
    }

private:
    QString m_text;
    std::function<void()> m_onTap;
    bool m_selected = false;
};

// Gives the direction a tab forces on its rows. The All and Other tabs force none, and the row
// texts then have only the transaction type to go by.
std::optional<bool> transferOutOf(TransactionController::Tab tab)
{
    if (tab == TransactionController::Tab::transfer)
        return true;
    if (tab == TransactionController::Tab::receive)
        return false;
    return std::nullopt;
}

} // namespace

// Without a host or its container the result is empty, and its null pointers are what the page and
// its helpers test for. The transfers and fetchTransactions fields are left unset on purpose of
// the defaults that the controller's Deps describes.
TransactionHistoryPage::Deps TransactionHistoryPage::depsFor(WalletHost *host)
{
    Deps deps;
    if (!host || !host->container())
        return deps;
    WalletContainer *container = host->container();
    deps.controller.data = container->dataService();
    deps.controller.kit = &container->kit();
    deps.controller.toast = &host->toast();
    deps.copy = &host->copyHandler();
    deps.config = container->config();
    // The two callbacks may run long after this returns, so they hold the host by QPointer: once
    // it is gone they yield a null browser and an empty asset list.
    QPointer<WalletHost> h(host);
    deps.controller.browser = [h]() -> WalletBrowser * {
        return h && h->browserFactory ? h->browserFactory(*h) : nullptr;
    };
    deps.assets = [h]() -> QList<AddressBalanceData> {
        return h && h->assetsController() ? h->assetsController()->assets() : QList<AddressBalanceData>();
    };
    return deps;
}

TransactionHistoryPage::TransactionHistoryPage(Deps deps, std::optional<AddressBalanceData> asset, QWidget *parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("transaction-history-page"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
    setPalette(pal);
    // The stored token row is read before the coin panel is built, which takes the logo from it. A
    // failed read leaves it unset and the panel passes an empty logo.
    if (asset && m_deps.controller.data) {
        auto row = AccountBook(*m_deps.controller.data).token(asset->chainType, asset->chainid, asset->tokenAddress);
        if (row)
            m_tokenRow = row.value();
    }
    // The controller must exist before the widgets below: the bar asks it for the title and
    // buildTabs() for the tabs. As a child of the page it is deleted with it.
    m_controller = new TransactionController(m_deps.controller, asset, this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // Desktop lists have no pull gesture: the bar's refresh does what a pull does.
    auto *reload = AppTapArea::holder([this] {
        // The stack index has to be turned into a Tab through tabs(), since the set of tabs
        // depends on whether there is an asset and an index is not a Tab value.
        m_controller->pullToRefresh(m_controller->tabs().at(currentTab()));
    }, this);
    reload->setObjectName(QStringLiteral("transaction-refresh"));
    reload->setFixedSize(WalletStyle::History::kRefreshBox, WalletStyle::History::kRefreshBox);
    auto *rl = new QHBoxLayout(reload);
    const int inset = (WalletStyle::History::kRefreshBox - WalletStyle::History::kRefreshIcon) / 2;
    rl->setContentsMargins(inset, inset, inset, inset);
    rl->addWidget(new AppIconView(QStringLiteral("refresh"), WalletStyle::History::kRefreshIcon, MobileTone::color(&MobileTone::text),
                                  reload));
    page->addWidget(new CommonAppBar(m_controller->pageTitle(), {}, MobileTone::color(&MobileTone::surface), {reload}));
    if (asset)
        page->addWidget(buildCoinPanel(*asset));

    // buildTabs() also creates m_stack, so it must run before the stack is added on the next line.
    page->addWidget(buildTabs(pal));
    page->addWidget(m_stack, 1);
    if (asset)
        page->addWidget(buildActions());

    // Connected only after buildTabs(), because rebuildList() reaches into the columns made there,
    // and before onInit(), so that no change of the lists is missed.
    connect(m_controller, &TransactionController::listChanged, this,
            [this](TransactionController::Tab tab) { rebuildList(tab); });
    m_controller->onInit();
    // Every list is filled once here, so its state after onInit() is on screen without depending
    // on a signal.
    for (TransactionController::Tab tab : m_controller->tabs())
        rebuildList(tab);
    setCurrentTab(0);
}

TransactionHistoryPage::~TransactionHistoryPage() = default;

// A tab per list, each list in its own scroll area of the stack.
QWidget *TransactionHistoryPage::buildTabs(const QPalette &pal)
{
    auto *tabBar = new QWidget(this);
    tabBar->setObjectName(QStringLiteral("transaction-tabs"));
    auto *tabRow = new QHBoxLayout(tabBar);
    tabRow->setContentsMargins(WalletStyle::History::kTabsMargins);
    tabRow->setSpacing(0);
    // Created here and filled in the same order as the tab buttons; setCurrentTab() relies on
    // equal indexes in both.
    m_stack = new QStackedWidget(this);
    const QList<TransactionController::Tab> tabs = m_controller->tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        auto *label = new TabLabel(TransactionController::tabLabel(tabs[i]), [this, i] { setCurrentTab(i); }, tabBar);
        m_tabButtons.append(label);
        tabRow->addWidget(label);
        auto *scroll = new QScrollArea(m_stack);
        scroll->setObjectName(QStringLiteral("transaction-list-%1").arg(int(tabs[i])));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // It has no parent yet; setWidget() below hands it to the scroll area. Its layout is set
        // first, as QScrollArea expects.
        auto *content = new QWidget;
        content->setAutoFillBackground(true);
        content->setPalette(pal);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        scroll->setWidget(content);
        m_stack->addWidget(scroll);
        m_scrolls.append(scroll);
        m_columns.append(column);
        m_shown.append(0);
        // The scroll connections capture the Tab, not the index, as that is what maybeLoadMore()
        // and the controller take.
        const TransactionController::Tab tab = tabs[i];
        // Near the end of the list the next page is read: when scrolled there, and when the view's room
        // changes (a list that came to fit its grown view can no longer be scrolled to its end).
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, tab] { maybeLoadMore(tab); });
        // Queued: the range changes while the scroll area lays the list out, which a read would rebuild.
        connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, tab] { maybeLoadMore(tab); },
                Qt::QueuedConnection);
    }
    tabRow->addStretch(1);
    return tabBar;
}

// Receive and send under the lists of one token.
QWidget *TransactionHistoryPage::buildActions()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("transaction-actions"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(WalletStyle::History::kActionsMargins);
    row->setSpacing(WalletStyle::History::kActionsSpacing);
    auto *receive = walletPillButton(wt(u"receive"), WalletStyle::History::kReceive, bar);
    receive->setObjectName(QStringLiteral("transaction-receive"));
    connect(receive, &QAbstractButton::clicked, this, [this] { openReceive(); });
    auto *send = walletPillButton(wt(u"send"), WalletStyle::History::kSend, bar);
    send->setObjectName(QStringLiteral("transaction-send"));
    connect(send, &QAbstractButton::clicked, this, [this] { openSend(); });
    row->addWidget(receive, 1);
    row->addWidget(send, 1);
    return bar;
}

// Shows the asset as it was passed in: the balance and the price are read once and do not follow
// later updates.
QWidget *TransactionHistoryPage::buildCoinPanel(const AddressBalanceData &asset)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("transaction-coin-panel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(WalletStyle::History::kPanelMargins);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(WalletStyle::History::kPanelHeadSpacing);
    head->addWidget(new NetworkIconView(asset.chainid, asset.chainType, asset.tokenAddress, asset.symbol, WalletStyle::History::kPanelIcon,
                                        m_tokenRow ? m_tokenRow->coinLogo : QString(), panel));
    head->addWidget(plainLabel(asset.symbol, WalletStyle::History::kPanelSymbol, panel, false));
    // A native coin has no contract, so it gets no address chip. For a token the chip shows a
    // shortened address but copies the full one.
    if (asset.tokenAddress != u"native") {
        const QString address = asset.tokenAddress;
        CopyHandler *copier = m_deps.copy;
        auto *chip = AppTapArea::holder([copier, address] {
            if (copier)
                copier->copy(address, wt(u"address_copied"));
        }, panel);
        chip->setObjectName(QStringLiteral("transaction-contract-chip"));
        auto *cl = new QHBoxLayout(chip);
        cl->setContentsMargins(WalletStyle::History::kContractChipPadding);
        cl->setSpacing(WalletStyle::History::kContractChipSpacing);
        cl->addWidget(plainLabel(middleEllipsis(address, 13, 6), WalletStyle::History::kContractChip, chip, false));
        cl->addWidget(new AppIconView(QStringLiteral("content_copy"), WalletStyle::History::kContractChipIcon,
                                      WalletStyle::History::kContractChip.ink(), chip));
        chip->setAutoFillBackground(true);
        QPalette cp = chip->palette();
        cp.setColor(QPalette::Window, MobileTone::color(&MobileTone::fillMuted));
        chip->setPalette(cp);
        head->addWidget(chip);
    }
    head->addStretch(1);
    column->addLayout(head);
    column->addSpacing(WalletStyle::History::kBalanceGap);
    // A missing balance is displayed as zero rather than as an empty line.
    const QString balance = asset.balance.isEmpty() ? QStringLiteral("0.0") : asset.balance;
    auto *amount = plainLabel(formatBalanceFinal(balance, 2), WalletStyle::History::kBalance, panel, false);
    amount->setObjectName(QStringLiteral("transaction-coin-balance"));
    column->addWidget(amount);
    column->addSpacing(WalletStyle::History::kBalanceUsdGap);
    bool ok = false;
    double value = balance.toDouble(&ok);
    // A balance that does not parse counts as 0, and so does a missing price, so the line then
    // shows a zero value.
    if (!ok)
        value = 0;
    const double usd = value * asset.usdPrice.value_or(0.0);
    // Format 'f' writes plain decimals, so a tiny value never reaches getNumFormat() in exponent
    // form: 2.5 coins at 1.2 go in as 3.00000000 and a value of 0.0000001 as 0.00000010.
    column->addWidget(plainLabel(QStringLiteral("≈ $") + getNumFormat(QString::number(usd, 'f', 8)).value_or(QStringLiteral("0")),
                                 WalletStyle::History::kBalanceUsd, panel, false));
    return panel;
}

int TransactionHistoryPage::currentTab() const
{
    return m_stack->currentIndex();
}

void TransactionHistoryPage::setCurrentTab(int index)
{
    // An index outside the tabs is ignored, so the at(index) below is always in range.
    if (index < 0 || index >= m_tabButtons.size())
        return;
    m_stack->setCurrentIndex(index);
    for (int i = 0; i < m_tabButtons.size(); ++i)
        static_cast<TabLabel *>(m_tabButtons[i])->setSelected(i == index);
    const TransactionController::Tab tab = m_controller->tabs().at(index);
    // Put off to the next turn of the event loop, when the newly shown scroll area can be laid out
    // and its scroll range means something. Lists that were hidden have not filled their view yet,
    // as maybeLoadMore() turns them away. With the page as context the call is dropped if the page
    // is deleted first.
    QTimer::singleShot(0, this, [this, tab] { maybeLoadMore(tab); });
}

// The count is that of the last rebuild, not a fresh look at the controller; a tab this page does
// not have gives 0.
int TransactionHistoryPage::shownRows(TransactionController::Tab tab) const
{
    const int index = m_controller->tabs().indexOf(tab);
    return index < 0 ? 0 : m_shown[index];
}

// Ends a list that has no more pages. With rows above it is just the explorer link; for an empty
// list it also gets the picture and a larger top margin. The box has no parent until the caller
// adds it to a column.
QWidget *TransactionHistoryPage::footer(bool empty)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    QMargins margins = WalletStyle::History::kFooterMargins;
    if (empty)
        margins.setTop(WalletStyle::History::kEmptyFooterTop);
    column->setContentsMargins(margins);
    column->setSpacing(WalletStyle::History::kFooterSpacing);
    if (empty)
        column->addWidget(new EmptyPicture(box), 0, Qt::AlignHCenter);
    auto *link = AppTapArea::holder([this] {
        // The controller goes in as a parameter because a coroutine keeps its parameters in its
        // frame, while the captures of this temporary lambda would be gone after the first
        // suspension.
        [](QPointer<TransactionController> c) -> QCoro::Task<void> {
            if (c)
                co_await c->goDapp();
        }(m_controller);
    }, box);
    link->setObjectName(QStringLiteral("transaction-explorer-link"));
    auto *row = new QHBoxLayout(link);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(WalletStyle::History::kFooterLinkSpacing);
    row->addWidget(plainLabel(wt(u"no_transaction_found"), WalletStyle::History::kFooterText, link, false));
    row->addWidget(plainLabel(wt(u"view_explorer"), WalletStyle::History::kFooterLink, link, false));
    column->addWidget(link, 0, Qt::AlignHCenter);
    return box;
}

// Replaces the whole content of one tab, not just the new rows: after the third full page all 60
// rows are made anew. This keeps the widgets equal to the controller's list whatever changed, be
// it a longer list, a refresh or a new status.
void TransactionHistoryPage::rebuildList(TransactionController::Tab tab)
{
    const int index = m_controller->tabs().indexOf(tab);
    if (index < 0)
        return;
    QVBoxLayout *column = m_columns[index];
    // takeAt() hands over the item, so both it and its widget are deleted here. The closing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const TransactionController::PagedList &list = m_controller->list(tab);
    const QString account = m_controller->currentAddress();
    const std::optional<bool> out = transferOutOf(tab);
    // One RiskTips serves all rows of the rebuild; without a config it stays unset and no row gets
    // a label.
    std::optional<RiskTips> risks;
    if (m_deps.config) {
        RiskTipsDeps rd;
        rd.config = m_deps.config;
        risks.emplace(rd);
    }
    for (const Transaction &t : list.rows) {
        const TransactionUIType own = TransactionInfoExtension::transactionUIType(t, account);
        // The Transfer and Receive tabs present every row in their own direction; All and Other
        // use the classification against the current account.
        const TransactionUIType shown = tab == TransactionController::Tab::transfer  ? TransactionUIType::transfer
                                        : tab == TransactionController::Tab::receive ? TransactionUIType::receive
                                                                                     : own;
        std::optional<RiskTextInfo> risk;
        if (risks)
            risk = risks->riskLabel({t.toAddress, t.fromAddress});
        CopyHandler *copier = m_deps.copy;
        // The symbol is shown only when the page is not for one token, where the coin panel
        // already names it. The row is made without a parent, as adding it to the column gives it
        // one.
        auto *row = new TransactionRow(
            t, shown, out, !m_controller->token(), own, risk, [this, t, shown] { showDetail(t, shown); },
            [copier](QString address) {
                if (copier)
                    copier->copy(address, wt(u"address_copied_toast"));
            },
            nullptr);
        column->addWidget(row);
    }
    m_shown[index] = list.rows.size();
    if (list.ended)
        column->addWidget(footer(list.rows.isEmpty()));
    // Keeps a short list at the top instead of spreading its rows over the view.
    column->addStretch(1);
    // A list that does not fill its view asks for its next page (the shown tab only).
    if (!list.ended)
        QTimer::singleShot(0, this, [this, tab] { maybeLoadMore(tab); });
}

// May be called at any time and as often as wanted; it reads a page only for the current tab,
// while visible and not ended. A hidden list would otherwise load page after page, since its
// scroll range says nothing about its rows.
void TransactionHistoryPage::maybeLoadMore(TransactionController::Tab tab)
{
    const int index = m_controller->tabs().indexOf(tab);
    if (index < 0 || m_controller->list(tab).ended)
        return;
    if (index != m_stack->currentIndex() || !m_scrolls[index]->isVisible())
        return;
    QScrollBar *bar = m_scrolls[index]->verticalScrollBar();
    // Loads from 80 pixels before the end: with a maximum of 1000 that is from 920 on. A list that
    // fits its view has value and maximum 0, and 0 >= -80 holds, so it loads at once.
    if (bar->value() >= bar->maximum() - 80)
        m_controller->loadNextPage(tab);
}

// `transaction` refers to the copy held by the row's own callback, which goes away when the list
// is rebuilt. The detail page takes it by value and so stays valid through a sync. `shown` is
// passed on, so the detail has the same direction as the tab it was opened from.
void TransactionHistoryPage::showDetail(const Transaction &transaction, TransactionUIType shown)
{
    TransactionDetailPage::Deps deps;
    deps.kit = m_deps.controller.kit;
    deps.toast = m_deps.controller.toast;
    deps.copy = m_deps.copy;
    deps.config = m_deps.config;
    deps.browser = m_deps.controller.browser;
    deps.account = m_controller->currentAddress();
    auto *page = new TransactionDetailPage(deps, transaction, shown, m_controller->networkRow());
    [](QPointer<TransactionHistoryPage> self, TransactionDetailPage *p) -> QCoro::Task<void> {
        co_await pushWalletPage(self.data(), p);
    }(this, page);
}

// The controller's account is preferred, with the stored current one as a fallback. Without an
// account, data, a route or a network row for the account's chain nothing opens.
void TransactionHistoryPage::openReceive()
{
    std::optional<AccountAddressData> account = m_controller->account();
    DataService *data = m_deps.controller.data;
    if (!account && data)
        account = data->currentAccount();
    if (!account || !data || !walletRoutes(this).openReceive)
        return;
    if (const std::optional<NetworkData> network = NetworkBook(*data).network(account->chainType, account->chainid))
        walletRoutes(this).openReceive(this, *account, *network);
}

void TransactionHistoryPage::openSend()
{
    const std::optional<AddressBalanceData> &asset = m_controller->token();
    if (!asset)
        return;
    // The transfer page gets all assets to choose from. If the list is unavailable or empty, it
    // gets just this page's token, so the list passed on is never empty.
    QList<AddressBalanceData> tokens = m_deps.assets ? m_deps.assets() : QList<AddressBalanceData>();
    if (tokens.isEmpty())
        tokens = {*asset};
    [](QPointer<TransactionHistoryPage> self, QList<AddressBalanceData> t, AddressBalanceData a) -> QCoro::Task<void> {
        // The route is copied into the coroutine's frame, so the function object stays alive
        // through the await even if the page is closed meanwhile.
        const auto open = walletRoutes(self.data()).openTransfer;
        if (self && open)
            co_await open(self.data(), t, a, QString());
    }(this, tokens, *asset);
}

} // namespace qv::wallet

/*
 * Builds a page with a header of links above the account, its total and one label per asset.
 * refresh() is the single place that fills these in: it reads the assets controller anew and
 * replaces the asset labels, and it runs at construction, on the controller's `changed` and
 * through the theme hook. The links look up the account, network and assets when clicked, so they
 * follow a wallet switch made after the page was built.
 */
#include "app/wallet/pages/home/desktop/interim_assets_dashboard.h"

#include "app/ui/app_label.h"
#include "app/ui/theme_look.h"
#include "app/ui/window_chrome.h"
#include "app/wallet/pages/home/my_assets/my_assets_controller.h"
#include "app/wallet/pages/host/wallet_host.h"
#include "app/wallet/pages/kit/wallet_text.h"
#include "app/wallet/pages/manage/manage_routes.h"
#include "app/wallet/pages/system/wallet/transfer/transfer_routes.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/storage/kv/number_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {
QLabel *themed(qreal size, int weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(ThemeLook::font(size, weight));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

// A null host is accepted: m_assets is then null, refresh() stops before reading any balances, and
// the links that need the host do nothing.
InterimAssetsDashboard::InterimAssetsDashboard(WalletHost *host, QWidget *parent)
    : QWidget(parent), m_assets(host ? host->assetsController() : nullptr)
{
    setObjectName(QStringLiteral("desktop-assets-dashboard"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 36, 16, 8);
    headerRow->addWidget(AppLabel::key(QStringLiteral("assets.title"), TextLook{16, 600}));
    headerRow->addStretch(1);
    // The current wallet's management pages.
    QPointer<WalletHost> guard(host);
    // The helper captures by reference and must stay within the constructor. The `open` callbacks
    // outlive it in the connections, so they capture by value and hold the host through a guarded
    // pointer.
    const auto addLink = [&](const QString &text, const QString &name, std::function<void()> open) {
        auto *link = new WalletPillButton(text, Qt::transparent, QColor(0x2980FE), 8, 32, header);
        link->setObjectName(name);
        link->setTextSize(14, 500);
        // The text width plus 24: a text 60 pixels wide gets at least 84.
        link->setMinimumWidth(link->fontMetrics().horizontalAdvance(text) + 24);
        connect(link, &QAbstractButton::clicked, this, std::move(open));
        headerRow->addWidget(link);
    };
    addLink(wt(u"wallet_detail"), QStringLiteral("dashboard-wallet-detail"), [this, guard] {
        if (guard && guard->data() && guard->data()->currentAccount())
            showWalletDetailPage(this, guard, *guard->data()->currentAccount());
    });
    addLink(wt(u"node_management"), QStringLiteral("dashboard-nodes"), [this, guard] {
        if (guard && guard->data() && guard->data()->currentNetwork())
            showNodePage(this, guard, guard->data()->currentNetwork()->chainid, guard->data()->currentNetwork()->chainType);
    });
    // The current account's transfer and history.
    addLink(wt(u"send"), QStringLiteral("dashboard-send"), [this, guard] {
        // Also protects assets.first() below, which is invalid on an empty list.
        if (!guard || !guard->assetsController() || guard->assetsController()->assets().isEmpty())
            return;
        const QList<AddressBalanceData> assets = guard->assetsController()->assets();
        const std::optional<AddressBalanceData> coin = guard->assetsController()->nativeAsset();
        // The values go in as parameters because a coroutine keeps its parameters in its own
        // frame. Captures would live in this temporary lambda, which is gone once the statement
        // ends, while the coroutine may still be suspended.
        [](QPointer<QWidget> self, QList<AddressBalanceData> all, AddressBalanceData chosen) -> QCoro::Task<void> {
            co_await TransferRoutes::openTransfer(self.data(), all, chosen);
        }(this, assets, coin ? *coin : assets.first());
    });
    addLink(wt(u"history"), QStringLiteral("dashboard-history"), [this] { TransferRoutes::openHistory(this, std::nullopt); });
    page->addWidget(WindowChrome::dragArea(header));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 8, 24, 24);
    body->setSpacing(8);
    m_account = themed(15, 500, this);
    m_account->setObjectName(QStringLiteral("dashboard-account"));
    m_total = themed(32, 600, this);
    m_total->setObjectName(QStringLiteral("dashboard-total"));
    body->addWidget(m_account);
    body->addWidget(m_total);
    body->addSpacing(16);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    body->addLayout(m_rows);
    body->addStretch(1);
    page->addLayout(body, 1);
    if (m_assets)
        connect(m_assets, &MyAssetsController::changed, this, &InterimAssetsDashboard::refresh);
    // refresh() dereferences both labels and m_rows, so it may be hooked up only after they exist.
    ThemeLook::follow(this, [this] { refresh(); });
    refresh();
}

QStringList InterimAssetsDashboard::rowTexts() const
{
    return m_rowTexts;
}

void InterimAssetsDashboard::refresh()
{
    const QColor primary = ThemeLook::color(AppTheme::textPrimary());
    for (QLabel *l : {m_account, m_total}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, primary);
        l->setPalette(pal);
    }
    // takeAt() hands the item over to the caller, and a layout item does not own its widget, so
    // both are deleted here. Without this each refresh would add a second set of rows below the
    // first.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rowTexts.clear();
    if (!m_assets)
        return;
    const auto &account = m_assets->currentAccount();
    m_account->setText(account ? account->name + QStringLiteral("  ") + account->address : QString());
    // Fixed notation with six decimals turns 1234.5 into "1234.500000" before formatting; the
    // default notation would switch to an exponent for large totals. If the formatter returns no
    // value, "$0" is shown.
    m_total->setText(m_assets->assetsHidden()
                         ? QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022")
                         : QStringLiteral("$") + getNumFormat(QString::number(m_assets->totalValue(), 'f', 6)).value_or(QStringLiteral("0")));
    for (const AddressBalanceData &row : m_assets->assets()) {
        const QString text = row.symbol + QStringLiteral("  ") + formatBalanceFinal(row.balance);
        // Kept in step with the labels, in the same order, so that rowTexts() need not search the
        // layout.
        m_rowTexts.append(text);
        auto *label = themed(14, 500, this);
        label->setText(text);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, primary);
        label->setPalette(pal);
        m_rows->addWidget(label);
    }
}

void InterimAssetsDashboard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(AppTheme::chatBg()));
}

} // namespace qv::wallet

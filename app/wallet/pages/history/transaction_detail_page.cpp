/*
 * Builds the page of one stored transaction in a single pass, in the constructor, from the row,
 * type and network handed to it. The texts and the status come from TransactionDetailRules and the
 * risk verdict from RiskTips; the code here lays them out as a header, detail rows and an explorer
 * button. explorerUrl() decides both whether that button exists and what openExplorer() opens, so
 * the two agree. The page does not refresh itself, so a changed status shows only on a newly built
 * page.
 */
#include "app/wallet/pages/history/transaction_detail_page.h"

#include "app/wallet/pages/history/history_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/copy_handler.h"
#include "app/wallet/pages/base/do_toast.h"
#include "app/wallet/pages/history/transaction_info.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/browser/explorer_links.h"
#include "app/wallet/services/risk/risk_tips.h"
#include "app/wallet/services/utils/wallet_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// The copy mark after a value: an icon that copies when clicked.
AppTapArea *copyIcon(std::function<void()> onTap, QWidget *parent)
{
    // The tap area is the widget that reacts; the icon is its child of the same size and lets
    // mouse events through, so a click on the glyph reaches the area.
    auto *area = AppTapArea::holder(std::move(onTap), parent);
    area->setFixedSize(WalletStyle::History::kCopyIcon, WalletStyle::History::kCopyIcon);
    auto *icon = new AppIconView(QStringLiteral("content_copy"), WalletStyle::History::kCopyIcon, MobileTone::color(&MobileTone::hint),
                                 area);
    icon->setFixedSize(WalletStyle::History::kCopyIcon, WalletStyle::History::kCopyIcon);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return area;
}

// Long addresses and hashes wrap anywhere; texts of words wrap between them.
QString breakable(const QString &text)
{
    // One space anywhere is enough to count as words. A hash has none, so it goes through
    // breakAnywhere(); a remark of a single word does too.
    return text.contains(u' ') ? text : AppLabel::breakAnywhere(text);
}

} // namespace

// A small coloured label of an address's stored risk verdict, or null.
QWidget *riskLabelFor(ConfigService *config, const QStringList &addresses, QWidget *parent)
{
    // Null means there is nothing to show, either because no config was given or because
    // riskLabel() found no verdict for the addresses. Callers must test the result before adding
    // it to a layout.
    if (!config)
        return nullptr;
    RiskTipsDeps deps;
    deps.config = config;
    const std::optional<RiskTextInfo> info = RiskTips(deps).riskLabel(addresses);
    if (!info)
        return nullptr;
    auto *chip = new AppCard(info->color, WalletStyle::History::kRiskChipRadius, QColor(), parent);
    auto *l = new QHBoxLayout(chip);
    l->setContentsMargins(WalletStyle::History::kRiskChipPadding);
    l->addWidget(plainLabel(info->text, WalletStyle::History::kRiskLabel.size, WalletStyle::History::kRiskLabel.weight, info->textColor, chip,
                            false));
    // Maximum keeps the chip no wider than its text; with a growing policy the label column would
    // stretch it to the full label width.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

// The fixed size is also what paintEvent() and sizeHint() work from. Mouse events pass through, so
// the mark never takes a click from the widget it sits on.
TransactionTypeMark::TransactionTypeMark(TransactionUIType type, int size, QWidget *parent)
    : QWidget(parent), m_type(type), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Static, so that the history rows, which paint their own mark, use the same icon for a type as
// this widget. A value outside the three cases gives an empty name.
QString TransactionTypeMark::iconOf(TransactionUIType type)
{
    switch (type) {
    case TransactionUIType::other:
        return QStringLiteral("receipt_long");
    case TransactionUIType::transfer:
        return QStringLiteral("north_east");
    case TransactionUIType::receive:
        return QStringLiteral("south_west");
    }
    return QString();
}

void TransactionTypeMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(MobileTone::color(&MobileTone::fillMuted));
    p.drawEllipse(QRectF(0, 0, m_size, m_size));
    // The icon is half the circle and centred: for a size of 48 it is 24 wide and starts at (48 -
    // 24) / 2 = 12 from each edge.
    const qreal icon = m_size / 2.0;
    p.drawPixmap(QRectF((m_size - icon) / 2, (m_size - icon) / 2, icon, icon),
                 AppIcons::namedPixmap(iconOf(m_type), int(icon), MobileTone::color(&MobileTone::text)), QRectF());
}

// The members are filled before the build methods run, because those read m_transaction, m_network
// and m_deps. The type is only passed on to the header and not kept. Without an explorer URL no
// bottom button is built.
TransactionDetailPage::TransactionDetailPage(Deps deps, Transaction transaction, TransactionUIType type,
                                             std::optional<NetworkData> network, QWidget *parent)
    : QWidget(parent), m_deps(std::move(deps)), m_transaction(std::move(transaction)), m_network(std::move(network))
{
    setObjectName(QStringLiteral("transaction-detail-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new WalletPageFrame(wt(u"trans_detail"), MobileTone::color(&MobileTone::surface), this);
    outer->addWidget(frame);
    QVBoxLayout *body = frame->body();
    body->setContentsMargins(WalletStyle::History::kDetailMargins);
    buildHeader(*body, type);
    buildRows(*body);
    body->addStretch(1);
    if (!explorerUrl().isEmpty())
        frame->addBottom(buildExplorer());
}

// The type's mark, the headline and the status over a divider.
void TransactionDetailPage::buildHeader(QVBoxLayout &body, TransactionUIType type)
{
    body.addSpacing(WalletStyle::History::kDetailTopGap);
    body.addWidget(new TransactionTypeMark(type, WalletStyle::History::kDetailMark, this), 0, Qt::AlignHCenter);
    body.addSpacing(WalletStyle::History::kHeadlineGap);
    // A transaction of the other type gets its own, separate text look for the headline.
    const bool other = type == TransactionUIType::other;
    auto *headline = plainLabel(TransactionDetailRules::headline(m_transaction, type, m_deps.account),
                                other ? WalletStyle::History::kOtherHeadline : WalletStyle::History::kHeadline, this);
    headline->setObjectName(QStringLiteral("transaction-detail-headline"));
    headline->setAlignment(Qt::AlignHCenter);
    body.addWidget(headline);
    body.addSpacing(WalletStyle::History::kStatusGap);
    // The status depends on three things together: the stored code, the direction, and whether the
    // transaction was never sent, which isNotSent() reads from the row and not from the code
    // alone.
    const TransactionDetailRules::Status status =
        TransactionDetailRules::status(m_transaction.status, type, isNotSent(m_transaction));
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(WalletStyle::History::kStatusSpacing);
    statusRow->addStretch(1);
    statusRow->addWidget(new AppIconView(status.icon, WalletStyle::History::kStatusIcon, status.color, this));
    auto *statusText = plainLabel(status.text, WalletStyle::History::kStatusText, 500, status.color, this, false);
    statusText->setObjectName(QStringLiteral("transaction-detail-status"));
    statusRow->addWidget(statusText);
    statusRow->addStretch(1);
    body.addLayout(statusRow);
    body.addSpacing(WalletStyle::History::kRowsGap);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    // A plain QWidget does not paint a palette background unless asked to; without this the one
    // pixel line would be invisible.
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, MobileTone::color(&MobileTone::divider));
    divider->setPalette(dp);
    body.addWidget(divider);
    body.addSpacing(WalletStyle::History::kDividerGap);
}

// A row per detail: the label (with the address's risk label) and the value,
// copyable where it makes sense.
void TransactionDetailPage::buildRows(QVBoxLayout &body)
{
    // The rules choose which rows exist and in what order. The key of each row ends up in its
    // object name, so a row can be found by key.
    for (const TransactionDetailRules::Row &r : TransactionDetailRules::rows(m_transaction, m_network)) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("transaction-detail-row-") + r.key);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(WalletStyle::History::kDetailRowPadding);
        line->setSpacing(WalletStyle::History::kDetailRowSpacing);
        auto *labelColumn = new QVBoxLayout;
        labelColumn->setSpacing(WalletStyle::History::kDetailLabelSpacing);
        auto *label = plainLabel(r.label, WalletStyle::History::kDetailLabel, row, true);
        label->setFixedWidth(WalletStyle::History::kDetailLabelWidth);
        labelColumn->addWidget(label);
        if (r.riskAddress) {
            if (QWidget *risk = riskLabelFor(m_deps.config, {*r.riskAddress}, row))
                labelColumn->addWidget(risk);
        }
        // The stretch holds the label and its risk chip at the top when a long value wraps over
        // several lines.
        labelColumn->addStretch(1);
        line->addLayout(labelColumn);
        auto *value = plainLabel(breakable(r.value), WalletStyle::History::kDetailValue, row, true);
        // Ignored drops the value's own width wish, so a 66 character hash cannot widen the page;
        // the stretch factor of 1 gives it what the label column leaves.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setObjectName(QStringLiteral("value"));
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(value, 1);
        if (r.copyable) {
            // The copy takes the raw value, not the label's text, which may have gone through
            // breakAnywhere().
            const QString text = r.value;
            CopyHandler *copier = m_deps.copy;
            auto *copy = copyIcon([copier, text] {
                if (copier)
                    copier->copy(text, wt(u"copied"));
            }, row);
            line->addWidget(copy, 0, Qt::AlignTop);
        }
        body.addWidget(row);
    }
}

QWidget *TransactionDetailPage::buildExplorer()
{
    auto *box = new QWidget(this);
    auto *bl = new QHBoxLayout(box);
    bl->setContentsMargins(WalletStyle::History::kExplorerMargins);
    auto *button = walletPillButton(wt(u"view_explorer"), WalletStyle::History::kExplorer, box);
    button->setObjectName(QStringLiteral("transaction-detail-explorer"));
    connect(button, &QAbstractButton::clicked, this, [this] { openExplorer(); });
    bl->addWidget(button);
    return box;
}

// Gives an empty string when the network is unknown or has no explorer, as both leave the parsed
// explorer unset.
QString TransactionDetailPage::explorerUrl() const
{
    const std::optional<ParsedExplorer> explorer = TransactionDetailRules::explorer(m_network);
    return explorer ? explorer->txUrl(m_transaction.hash) : QString();
}

void TransactionDetailPage::openExplorer()
{
    // The kit is needed to put a notice into words, so without it nothing is opened. A missing
    // browser factory is passed on as a null browser.
    const QString url = explorerUrl();
    WalletKit *kit = m_deps.kit;
    if (!kit)
        return;
    WalletBrowser *browser = m_deps.browser ? m_deps.browser() : nullptr;
    // The lambda captures nothing and takes all it needs as parameters: these are copied into the
    // coroutine's frame and outlast the await, while captures would die with the temporary lambda.
    // The page itself is not touched after the await, so it may be closed meanwhile.
    [](WalletBrowser *b, WalletKit *k, DoToast *toast, QString u) -> QCoro::Task<void> {
        const Notice notice = co_await openWalletExplorer(b, u);
        if (notice && toast)
            toast->baseToast(noticeText(notice, k->l10n()));
    }(browser, kit, m_deps.toast, url);
}

} // namespace qv::wallet

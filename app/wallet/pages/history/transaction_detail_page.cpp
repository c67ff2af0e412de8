#include "app/wallet/pages/history/transaction_detail_page.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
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

QRgb kTransactionDetailPageTitle() { return MobileTone::text(); }
QRgb kTransactionDetailPageGrey() { return MobileTone::hint(); }

// The copy mark after a value: a 16 px icon that copies when clicked.
AppTapArea *copyIcon(std::function<void()> onTap, QWidget *parent)
{
    auto *area = AppTapArea::holder(std::move(onTap), parent);
    area->setFixedSize(16, 16);
    auto *icon = new AppIconView(QStringLiteral("content_copy"), 16, QColor(kTransactionDetailPageGrey()), area);
    icon->setFixedSize(16, 16);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return area;
}

// Long addresses and hashes wrap anywhere (zero-width spaces between characters).
QString breakable(const QString &text)
{
    if (text.contains(u' '))
        return text;
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(c);
        out.append(QChar(0x200B));
    }
    return out;
}

} // namespace

// A small coloured label of an address's stored risk verdict, or null.
QWidget *riskLabelFor(ConfigService *config, const QStringList &addresses, QWidget *parent)
{
    if (!config)
        return nullptr;
    RiskTipsDeps deps;
    deps.config = config;
    const std::optional<RiskTextInfo> info = RiskTips(deps).riskLabel(addresses);
    if (!info)
        return nullptr;
    auto *chip = new AppCard(info->color, 4, QColor(), parent);
    auto *l = new QHBoxLayout(chip);
    l->setContentsMargins(6, 1, 6, 1);
    l->addWidget(plainLabel(info->text, 11, 500, info->textColor, chip, false));
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

TransactionTypeMark::TransactionTypeMark(TransactionUIType type, int size, QWidget *parent)
    : QWidget(parent), m_type(type), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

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
    const qreal icon = m_size / 2.0;
    p.drawPixmap(QRectF((m_size - icon) / 2, (m_size - icon) / 2, icon, icon),
                 AppIcons::namedPixmap(iconOf(m_type), int(icon), QColor(kTransactionDetailPageTitle())), QRectF());
}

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
    body->setContentsMargins(16, 8, 16, 24);

    // Header.
    body->addSpacing(8);
    body->addWidget(new TransactionTypeMark(type, 48, this), 0, Qt::AlignHCenter);
    body->addSpacing(16);
    const bool other = type == TransactionUIType::other;
    auto *headline = plainLabel(TransactionDetailRules::headline(m_transaction, type, m_deps.account), other ? 22 : 28,
                                 700, QColor(kTransactionDetailPageTitle()), this);
    headline->setObjectName(QStringLiteral("transaction-detail-headline"));
    headline->setAlignment(Qt::AlignHCenter);
    body->addWidget(headline);
    body->addSpacing(10);
    const TransactionDetailRules::Status status = TransactionDetailRules::status(m_transaction.status, type);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(4);
    statusRow->addStretch(1);
    statusRow->addWidget(new AppIconView(status.icon, 16, status.color, this));
    auto *statusText = plainLabel(status.text, 14, 500, status.color, this, false);
    statusText->setObjectName(QStringLiteral("transaction-detail-status"));
    statusRow->addWidget(statusText);
    statusRow->addStretch(1);
    body->addLayout(statusRow);
    body->addSpacing(24);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, MobileTone::color(&MobileTone::divider));
    divider->setPalette(dp);
    body->addWidget(divider);
    body->addSpacing(8);

    // Rows.
    for (const TransactionDetailRules::Row &r : TransactionDetailRules::rows(m_transaction, m_network)) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("transaction-detail-row-") + r.key);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto *labelColumn = new QVBoxLayout;
        labelColumn->setSpacing(4);
        auto *label = plainLabel(r.label, 14, 400, QColor(kTransactionDetailPageGrey()), row, true);
        label->setFixedWidth(96);
        labelColumn->addWidget(label);
        if (r.riskAddress) {
            if (QWidget *risk = riskLabelFor(m_deps.config, {*r.riskAddress}, row))
                labelColumn->addWidget(risk);
        }
        labelColumn->addStretch(1);
        line->addLayout(labelColumn);
        auto *value = plainLabel(breakable(r.value), 14, 500, QColor(kTransactionDetailPageTitle()), row, true);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setObjectName(QStringLiteral("value"));
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(value, 1);
        if (r.copyable) {
            const QString text = r.value;
            WalletKit *kit = m_deps.kit;
            auto *copy = copyIcon([kit, text] {
                if (kit)
                    kit->copyHandler().copy(text, wt(u"copied"));
            }, row);
            line->addWidget(copy, 0, Qt::AlignTop);
        }
        body->addWidget(row);
    }
    body->addStretch(1);

    if (!explorerUrl().isEmpty()) {
        auto *box = new QWidget(this);
        auto *bl = new QHBoxLayout(box);
        bl->setContentsMargins(16, 8, 16, 12);
        auto *button = walletPillButton(wt(u"view_explorer"), fixedColor(0xFFFCD535), [] { return MobileTones::light().text; }, 8, 48, box);
        button->setObjectName(QStringLiteral("transaction-detail-explorer"));
        button->setTextSize(16);
        button->setTextWeight(600);
        connect(button, &QAbstractButton::clicked, this, [this] { openExplorer(); });
        bl->addWidget(button);
        frame->addBottom(box);
    }
}

QString TransactionDetailPage::explorerUrl() const
{
    const std::optional<ParsedExplorer> explorer = TransactionDetailRules::explorer(m_network);
    return explorer ? explorer->txUrl(m_transaction.hash) : QString();
}

void TransactionDetailPage::openExplorer()
{
    const QString url = explorerUrl();
    WalletKit *kit = m_deps.kit;
    if (!kit)
        return;
    WalletBrowser *browser = m_deps.browser ? m_deps.browser() : nullptr;
    [](WalletBrowser *b, WalletKit *k, QString u) -> QCoro::Task<void> {
        co_await openWalletExplorer(b, *k, u);
    }(browser, kit, url);
}

} // namespace qv::wallet

/*
 * Shows the network fee of a transfer and lets the user pick another tier. The section on the page
 * swaps between a calculating note and a compact card as setFee() is given no tier or one, and
 * passes taps on the card to its owner through a callback. The sheet holds one full card per tier,
 * and a press there just moves the selection. Confirm closes the sheet with the tier's position in
 * the options, which show() turns back into the option; the section changes when its owner calls
 * setFee() again.
 */
#include "app/wallet/pages/transfer/transfer_fee_widgets.h"

#include "app/wallet/pages/transfer/transfer_fee_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_card.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// A small grey icon that runs `onTap` when clicked.
AppIconButton *tapIcon(const QString &name, int size, std::function<void()> onTap, QWidget *parent)
{
    auto *icon = new AppIconButton(name, size, QSize(size, size), parent);
    icon->setFixedSize(size, size);
    icon->setColor(&MobileTone::hint);
    // With the icon as context the connection ends when the icon is destroyed, so a callback that
    // captures the widget owning the icon is not run after it.
    QObject::connect(icon, &QAbstractButton::clicked, icon, std::move(onTap));
    return icon;
}

void drawText(QPainter &p, const QRectF &box, const QString &text, const TextLook &look, Qt::Alignment align)
{
    // Font and pen are set on each call, so callers can mix looks in any order; they stay set on
    // the painter afterwards.
    p.setFont(look.font());
    p.setPen(look.ink());
    p.drawText(box, int(align | Qt::TextSingleLine), text);
}

} // namespace

// --- TransferFeeContent -----------------------------------------------------------------------

TransferFeeContent::TransferFeeContent(NetworkFeeOptionSpeed option, bool selected, bool compact, QWidget *parent)
    : AppTapArea(parent), m_option(std::move(option)), m_selected(selected), m_compact(compact)
{
    // Both sync steps read members set in the initializer list: the look depends on m_compact and
    // m_selected, the text on m_option and m_compact.
    syncLook();
    setObjectName(compact ? QStringLiteral("transfer-fee-card") : QStringLiteral("network-fee-option"));
    syncText();
}

void TransferFeeContent::setOption(const NetworkFeeOptionSpeed &option)
{
    m_option = option;
    syncText();
    // The button text carries just the tier and the estimated coin amount. A new option may differ
    // only in its USD value or maximum fee, which leaves that text unchanged, so the repaint is
    // requested explicitly.
    update();
}

void TransferFeeContent::syncText()
{
    // Painted: the tier and its fee are what assistive tools read.
    const std::shared_ptr<const AppLocalizations> l10n = walletStrings();
    setText(TransferRules::feeTitle(m_option.type, l10n.get()) + u' ' + estimatedCoinText());
}

void TransferFeeContent::setSelected(bool selected)
{
    m_selected = selected;
    syncLook();
}

void TransferFeeContent::syncLook()
{
    // Compact is tested first, so the page's card keeps its quiet outline even though it is
    // created as selected.
    setTapStyle((m_compact ? WalletStyle::TransferFee::kCompactCard : m_selected ? WalletStyle::TransferFee::kChosenOptionCard : WalletStyle::TransferFee::kOptionCard));
}

QSize TransferFeeContent::sizeHint() const
{
    return m_compact ? WalletStyle::TransferFee::kCompactCardSize : WalletStyle::TransferFee::kOptionCardSize;
}

QString TransferFeeContent::estimatedCoinText() const
{
    // The compact card asks for a shorter amount than the sheet's card, 3 against 4, since it
    // shares one row with the tier's name. A missing symbol becomes empty text and the amount
    // still shows.
    return TransferRules::coinText(m_option.option.gas.estimatedFeeWei(), m_compact ? 3 : 4) + u' '
           + m_option.option.symbol.value_or(QString());
}

QString TransferFeeContent::estimatedUsdText() const
{
    return TransferRules::usdText(m_option.option.estimatedFeeUsd(), m_compact ? 1 : 2);
}

QString TransferFeeContent::maxCoinText() const
{
    // There is no compact case here: the compact card returns from painting before the maximum fee
    // is drawn.
    return TransferRules::coinText(m_option.option.gas.maxFeeWei(), 4) + u' ' + m_option.option.symbol.value_or(QString());
}

QString TransferFeeContent::maxUsdText() const
{
    return TransferRules::usdText(m_option.option.maxFeeUsd(), 2);
}

// Places everything by fixed offsets from the edges, so these numbers must fit the card sizes in
// the style header. The compact branch draws one row and returns; the full card goes on with a
// title, two fee lines and the selection mark.
void TransferFeeContent::paintContent(QPainter &p)
{
    const std::shared_ptr<const AppLocalizations> l10n = walletStrings();
    const QString title = TransferRules::feeTitle(m_option.type, l10n.get());
    const QString icon = TransferRules::feeIcon(m_option.type);
    if (m_compact) {
        // The empty source rectangle makes the painter use the whole pixmap. At a height of 60 the
        // icon starts at (60 - 22) / 2 = 19.
        p.drawPixmap(QRectF(14, (height() - 22) / 2.0, 22, 22), AppIcons::namedPixmap(icon, 22, MobileTone::color(&MobileTone::accent)),
                     QRectF());
        drawText(p, QRectF(44, 0, width() / 2.0, height()), title, WalletStyle::TransferFee::kCompactTier, Qt::AlignLeft | Qt::AlignVCenter);
        const QString usd = estimatedUsdText();
        // Amounts end 36 from the right and the chevron starts 30 from it. At a width of 320 that
        // is 284 and 290, which leaves a gap of 6.
        const qreal right = width() - 36;
        // Without a USD value the coin amount is centred over the full height; with one, the two
        // amounts stack at 10 to 30 and 30 to 48.
        if (usd.isEmpty()) {
            drawText(p, QRectF(0, 0, right, height()), estimatedCoinText(), WalletStyle::TransferFee::kCoin, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            drawText(p, QRectF(0, 10, right, 20), estimatedCoinText(), WalletStyle::TransferFee::kCoin, Qt::AlignRight | Qt::AlignVCenter);
            drawText(p, QRectF(0, 30, right, 18), usd, WalletStyle::TransferFee::kUsd, Qt::AlignRight | Qt::AlignVCenter);
        }
        p.drawPixmap(QRectF(width() - 30, (height() - 20) / 2.0, 20, 20),
                     AppIcons::namedPixmap(QStringLiteral("chevron_right"), 20, MobileTone::color(&MobileTone::icon)), QRectF());
        return;
    }
    p.drawPixmap(QRectF(14, 14, 20, 20), AppIcons::namedPixmap(icon, 20, MobileTone::color(&MobileTone::accent)), QRectF());
    // The title box ends at 42 + width - 90, which is width - 48, the same right edge as the
    // values below. At a width of 320 this is 272, clear of the mark that starts at 284.
    drawText(p, QRectF(42, 12, width() - 90, 24), title, WalletStyle::TransferFee::kOptionTier, Qt::AlignLeft | Qt::AlignVCenter);
    auto line = [&](qreal y, const QString &label, const QString &usd, const QString &coin) {
        drawText(p, QRectF(14, y, 120, 20), label, WalletStyle::TransferFee::kLineLabel, Qt::AlignLeft | Qt::AlignVCenter);
        // With an empty USD text the coin amount stands alone, without the two separating spaces.
        const QString value = usd.isEmpty() ? coin : usd + QStringLiteral("  ") + coin;
        drawText(p, QRectF(0, y, width() - 48, 20), value, WalletStyle::TransferFee::kLineValue, Qt::AlignRight | Qt::AlignVCenter);
    };
    line(44, wt(u"estimated_fee"), estimatedUsdText(), estimatedCoinText());
    line(68, wt(u"max_fee"), maxUsdText(), maxCoinText());
    const QString mark = m_selected ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked");
    p.drawPixmap(QRectF(width() - 36, 13, 22, 22),
                 AppIcons::namedPixmap(mark, 22, MobileTone::color(m_selected ? &MobileTone::accent : &MobileTone::icon)), QRectF());
}

// --- TransferFeeSection -----------------------------------------------------------------------

TransferFeeSection::TransferFeeSection(std::function<void()> onTap, std::function<void()> onExplanationOpened,
                                       std::function<void()> onExplanationClosed, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_onOpened(std::move(onExplanationOpened))
    , m_onClosed(std::move(onExplanationClosed))
{
    setObjectName(QStringLiteral("transfer-fee-section"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(WalletStyle::TransferFee::kSectionSpacing);
    auto *header = new QHBoxLayout;
    header->setSpacing(WalletStyle::TransferFee::kHeaderSpacing);
    header->addWidget(plainLabel(wt(u"network_fee"), WalletStyle::TransferFee::kHeading, this, false));
    auto *info = tapIcon(QStringLiteral("info"), WalletStyle::TransferFee::kInfoIcon, [this] { toggleExplanation(); }, this);
    info->setObjectName(QStringLiteral("transfer-fee-info"));
    header->addWidget(info);
    header->addStretch(1);
    m_countdown = plainLabel(QString(), WalletStyle::TransferFee::kCountdown, this, false);
    m_countdown->setObjectName(QStringLiteral("transfer-fee-countdown"));
    header->addWidget(m_countdown);
    column->addLayout(header);

    // Holds the calculating card and, once a tier has arrived, the fee card. setFee() shows one of
    // them at a time, and with no spacing they take the same place under the header.
    m_content = new QVBoxLayout;
    m_content->setSpacing(0);
    auto *calculating = new AppCard(WalletStyle::TransferFee::kCalculating, this);
    calculating->setObjectName(QStringLiteral("transfer-fee-calculating"));
    calculating->setMinimumHeight(WalletStyle::TransferFee::kCalculatingHeight);
    auto *cl = new QHBoxLayout(calculating);
    cl->setContentsMargins(WalletStyle::TransferFee::kCalculating.padding);
    cl->addWidget(plainLabel(wt(u"loading_gas_fee"), WalletStyle::TransferFee::kCalculatingText, calculating, false));
    m_calculating = calculating;
    m_content->addWidget(calculating);
    column->addLayout(m_content);

    m_explanation = new AppCard(WalletStyle::TransferFee::kExplanation, this);
    m_explanation->setObjectName(QStringLiteral("transfer-fee-explanation"));
    auto *el = new QHBoxLayout(m_explanation);
    el->setContentsMargins(WalletStyle::TransferFee::kExplanation.padding);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(WalletStyle::TransferFee::kExplanationSpacing);
    lines->addWidget(plainLabel(wt(u"estimated_fee") + QStringLiteral(": ") + wt(u"estimated_fee_desc"),
                                WalletStyle::TransferFee::kExplanationText, m_explanation));
    lines->addWidget(plainLabel(wt(u"max_fee") + QStringLiteral(": ") + wt(u"max_fee_desc"), WalletStyle::TransferFee::kExplanationText,
                                m_explanation));
    el->addLayout(lines, 1);
    // The close mark may only ever close, so it checks that the box is open before it uses the
    // shared toggle, which also runs the closed callback.
    auto *close = tapIcon(QStringLiteral("close"), WalletStyle::TransferFee::kInfoIcon, [this] {
        if (m_explanation->isVisible())
            toggleExplanation();
    }, m_explanation);
    el->addWidget(close, 0, Qt::AlignTop);
    // An explicit hide keeps the box closed when the section itself is shown, since Qt shows only
    // those children that were not hidden explicitly.
    m_explanation->hide();
    column->addWidget(m_explanation);
}

bool TransferFeeSection::explanationShown() const
{
    // isHidden() tells the box's own state. isVisible() would also be false while the section or
    // its window is not on screen, even with the box open.
    return !m_explanation->isHidden();
}

void TransferFeeSection::toggleExplanation()
{
    // Read before the change, so `show` is the new state. The box is switched first and the
    // callback runs afterwards, so an owner that asks explanationShown() from within it gets the
    // new answer. Both callbacks are optional, and calling an empty std::function would throw,
    // hence the checks.
    const bool show = m_explanation->isHidden();
    m_explanation->setVisible(show);
    if (show && m_onOpened)
        m_onOpened();
    if (!show && m_onClosed)
        m_onClosed();
}

QString TransferFeeSection::countdownText() const
{
    return m_countdown->text();
}

// Can be called repeatedly, for instance with just a new countdown text. No tier means the fee is
// being calculated: the note shows and an existing card is hidden but kept for the next tier.
void TransferFeeSection::setFee(const std::optional<NetworkFeeOptionSpeed> &selectedFee, const QString &countdownText)
{
    m_countdown->setText(countdownText);
    m_calculating->setVisible(!selectedFee);
    if (!selectedFee) {
        if (m_card)
            m_card->hide();
        return;
    }
    // The card is created with the first tier and then reused, so its click connection is made
    // once and later calls only replace its option.
    if (!m_card) {
        m_card = new TransferFeeContent(*selectedFee, true, true, this);
        connect(m_card, &QAbstractButton::clicked, this, [this] {
            if (m_onTap)
                m_onTap();
        });
        m_content->addWidget(m_card);
    }
    m_card->setOption(*selectedFee);
    m_card->show();
}

// --- NetworkFeeDialog -------------------------------------------------------------------------

NetworkFeeDialog::NetworkFeeDialog(std::optional<NetworkFeeOptionSpeed> selected, NetworkFeeOptions options,
                                   QWidget *parent)
    : QWidget(parent), m_current(std::move(selected)), m_options(std::move(options))
{
    setObjectName(QStringLiteral("network-fee-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(WalletStyle::TransferFee::kSheetMargins);
    column->setSpacing(WalletStyle::TransferFee::kSheetSpacing);
    auto *handle = new AppCard({&MobileTone::border, WalletStyle::TransferFee::kHandleRadius}, this);
    handle->setFixedSize(WalletStyle::TransferFee::kHandle);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    auto *title = plainLabel(wt(u"network_fee_options"), WalletStyle::TransferFee::kSheetTitle, this, false);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto *list = new QVBoxLayout;
    list->setSpacing(WalletStyle::TransferFee::kOptionsSpacing);
    // A card's index equals its option's index in m_options, which does not change after
    // construction. The click handler keeps that number rather than a reference to the option.
    for (int i = 0; i < int(m_options.size()); ++i) {
        auto *card = new TransferFeeContent(m_options[i], false, false, this);
        connect(card, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        m_cards.append(card);
        list->addWidget(card);
    }
    column->addLayout(list);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(WalletStyle::TransferFee::kButtonsSpacing);
    auto *cancel = walletPillButton(AppStrings::s(QStringLiteral("walletTransfer.cancel")), WalletStyle::TransferFee::kCancel, this);
    cancel->setBorder(&MobileTone::border);
    cancel->setObjectName(QStringLiteral("network-fee-cancel"));
    // Closes without a value, which show() reports as no choice.
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this); });
    auto *confirm = walletPillButton(AppStrings::s(QStringLiteral("walletTransfer.confirm")), WalletStyle::TransferFee::kConfirm, this);
    setDisabledLook(confirm, &MobileTone::border, &MobileTone::textSecondary);
    confirm->setObjectName(QStringLiteral("network-fee-confirm"));
    connect(confirm, &QAbstractButton::clicked, this, [this] {
        if (!m_current)
            return;
        // The selection is matched by type, not by its fees, because the tier given at the start
        // may carry other amounts than the same tier in m_options. The position is sent back, so
        // the caller receives the entry from the options list.
        for (int i = 0; i < int(m_options.size()); ++i)
            if (m_options[i].type == m_current->type)
                closeWalletRoute(this, i);
    });
    m_confirm = confirm;
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    column->addLayout(buttons);
    // Comes last because it needs the finished cards and m_confirm; it marks the card of the tier
    // passed in.
    refresh();
}

void NetworkFeeDialog::choose(int index)
{
    if (index < 0 || index >= int(m_options.size()))
        return;
    // Only the selection moves here, and the sheet stays open until confirm or cancel. The index
    // check matters because this method is public and the number is used directly on the list.
    m_current = m_options[index];
    refresh();
}

void NetworkFeeDialog::refresh()
{
    // Cards are compared by type as well, so exactly the cards of the chosen tier are marked and
    // the others are cleared in the same pass.
    for (TransferFeeContent *card : m_cards)
        card->setSelected(m_current && card->option().type == m_current->type);
    // With no tier passed in and none pressed yet there is nothing to confirm, so the button stays
    // disabled until the first choice.
    m_confirm->setEnabled(bool(m_current));
}

void NetworkFeeDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(MobileTone::color(&MobileTone::fill));
    QPainterPath path;
    const QRectF r(rect());
    // The shape reaches one radius below the widget, so only the top corners look round. In a
    // sheet 400 high it ends at 420, and the lower curves between 400 and 420 are cut off at the
    // widget's edge.
    path.addRoundedRect(r.adjusted(0, 0, 0, WalletStyle::TransferFee::kSheetRadius), WalletStyle::TransferFee::kSheetRadius, WalletStyle::TransferFee::kSheetRadius);
    p.drawPath(path);
}

QCoro::Task<std::optional<NetworkFeeOptionSpeed>> NetworkFeeDialog::show(QWidget *context,
                                                                         std::optional<NetworkFeeOptionSpeed> selected,
                                                                         NetworkFeeOptions options)
{
    // The options are copied, not moved, because the returned index is applied to them after the
    // await. Being a by-value parameter, the list lives in the coroutine's frame while the sheet
    // is open.
    auto *sheet = new NetworkFeeDialog(std::move(selected), options);
    WalletSheetOptions sheetOptions;
    if (context && context->window())
        sheetOptions.maxHeight = int(context->window()->height() * 0.72);
    const QVariant result = co_await showWalletBottomSheet(context, sheet, sheetOptions);
    bool ok = false;
    const int index = result.toInt(&ok);
    // A failed conversion gives 0, which would be the first tier, so `ok` is tested as well as the
    // range.
    if (!result.isValid() || !ok || index < 0 || index >= int(options.size()))
        co_return std::nullopt;
    co_return options[index];
}

} // namespace qv::wallet

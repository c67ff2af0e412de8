/*
 * Builds the page that sends a token and keeps its widgets in step with a TransferController. Text
 * typed into the fields goes to the controller's setters, and its changed signal brings the new
 * state back through refresh(). The pickers, the scanner, the fee dialog and the sending are
 * coroutines started by taps; they hold the page in a QPointer and test it after the wait, since
 * the page may be closed meanwhile. A picked or scanned address is written into the recipient
 * field, so it reaches the controller the same way as typed text. The controller has to exist
 * before the blocks are built, and open() is a separate step that starts it.
 */
#include "app/wallet/pages/transfer/transfer_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_navigator.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/app_text_field.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/qr/qr_scan_page.h"
#include "app/wallet/pages/risk/wallet_risk_check.h"
#include "app/wallet/pages/transfer/transfer_fee_widgets.h"
#include "app/wallet/pages/wallets/wallet_pickers.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/network_icon_view.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/wallet_style.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/kv/number_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace qv::wallet {

namespace {

// The recipient and amount fields sit in cards that draw their box.
AppTextFieldLook cardFieldLook(qreal size, int weight)
{
    AppTextFieldLook look;
    look.fill = {};
    look.border = {};
    look.focusBorder = {};
    look.padding = 0;
    look.paddingV = 4;
    look.height = 0;
    look.fontSize = size;
    look.weight = weight;
    look.text = &MobileTone::text;
    look.hint = &MobileTone::hint;
    return look;
}

// The plain token list used when no token picker is installed.
class TokenListSheet : public QWidget
{
public:
    // Each row closes the sheet with its own index as the result, so the caller must look the
    // index up in the same list, in the same order.
    explicit TokenListSheet(const QList<AddressBalanceData> &tokens)
    {
        setObjectName(QStringLiteral("transfer-token-list"));
        // With auto-fill on, Qt paints the widget in the palette's Window colour before its paint
        // event, so the sheet gets its surface without a paintEvent of its own.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
        setPalette(pal);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(WalletStyle::Transfer::kTokenListPadding);
        column->setSpacing(WalletStyle::Transfer::kTokenListSpacing);
        column->addWidget(plainLabel(wt(u"select_token"), WalletStyle::Transfer::kTokenListTitle, this, false), 0, Qt::AlignHCenter);
        for (int i = 0; i < tokens.size(); ++i) {
            const AddressBalanceData &t = tokens[i];
            auto *row = AppTapArea::holder([this, i] { closeWalletRoute(this, i); }, this);
            row->setMinimumHeight(WalletStyle::Transfer::kTokenRowHeight);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(WalletStyle::Transfer::kTokenRowPadding);
            line->setSpacing(WalletStyle::Transfer::kTokenRowSpacing);
            line->addWidget(
                new NetworkIconView(t.chainid, t.chainType, t.tokenAddress, t.symbol, WalletStyle::Transfer::kTokenIcon, {}, row));
            line->addWidget(plainLabel(t.symbol, WalletStyle::Transfer::kTokenSymbol, row, false), 1);
            line->addWidget(plainLabel(formatBalanceFinal(t.balance, 5), WalletStyle::Transfer::kTokenBalance, row, false));
            column->addWidget(row);
        }
    }
};

} // namespace

// Without a host or a container the dependencies come back as default-made. The two callbacks,
// confirmWarning and checkAddressRisk, are not set here because they need a page to show on; the
// constructor adds them.
TransferController::Deps TransferPage::depsFor(WalletHost *host)
{
    TransferController::Deps deps;
    if (!host || !host->container())
        return deps;
    WalletContainer *container = host->container();
    deps.data = container->dataService();
    deps.kit = &container->kit();
    deps.config = container->config();
    deps.loading = container->dialogs().loading;
    return deps;
}

TransferPage::TransferPage(TransferController::Deps deps, QList<AddressBalanceData> tokens, AddressBalanceData token,
                           QString toAddress, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("transfer-page"));
    // A callback the caller has already put in is kept; the dialog is only the default.
    if (!deps.confirmWarning) {
        // The callback holds the page weakly and answers false once it is gone, instead of opening
        // a dialog over a deleted widget.
        QPointer<TransferPage> self(this);
        deps.confirmWarning = [self](QString text) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await CommonTipDialog::show(self.data(), std::move(text), wt(u"tips"));
        };
    }
    if (!deps.checkAddressRisk) {
        QPointer<TransferPage> self(this);
        deps.checkAddressRisk = [self](QString address) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            // The host is looked up when the check runs, because a page that is still being built
            // without a parent is not in a window yet.
            co_return co_await checkWalletAddressRisk(self.data(), WalletHost::of(self), address);
        };
    }
    // The controller is a child of the page and is deleted with it. It comes before the build
    // steps because buildRecipient() reads the recipient from it.
    m_controller = new TransferController(std::move(deps), std::move(tokens), std::move(token), toAddress, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new WalletPageFrame(wt(u"transfer"), MobileTone::color(&MobileTone::fill), this);
    outer->addWidget(frame);
    QVBoxLayout *body = frame->body();
    body->setSpacing(WalletStyle::Transfer::kBodySpacing);
    buildNetworkCard(*body);
    buildRecipient(*body);
    buildAmount(*body);
    m_hint = plainLabel(QString(), WalletStyle::Transfer::kError, this);
    m_hint->setObjectName(QStringLiteral("transfer-hint"));
    body->addWidget(m_hint);
    // Of the three callbacks only the first does something on this page: it opens the fee dialog.
    m_fee = new TransferFeeSection([this] { selectNetworkFee(); }, [] {}, [] {}, this);
    body->addWidget(m_fee);
    // The stretch takes the spare height, so the blocks stay together at the top.
    body->addStretch(1);
    // Confirm starts without an action; refresh() gives it one when the controller allows the
    // transfer.
    m_confirm = nextBottomButton(AppStrings::s(QStringLiteral("walletTransfer.confirm")), {}, this);
    m_confirm->setObjectName(QStringLiteral("transfer-confirm"));
    frame->addBottom(m_confirm);

    // Connected once all the widgets exist, since refresh() writes to each block. The direct call
    // then shows the state the controller starts with, without waiting for a first signal.
    connect(m_controller, &TransferController::changed, this, &TransferPage::refresh);
    refresh();
}

// The network the transfer goes over (hidden until known).
void TransferPage::buildNetworkCard(QVBoxLayout &body)
{
    m_networkCard = new AppCard(WalletStyle::Transfer::kNetworkCard, this);
    m_networkCard->setObjectName(QStringLiteral("transfer-network-card"));
    auto *nl = new QHBoxLayout(m_networkCard);
    nl->setContentsMargins(WalletStyle::Transfer::kNetworkCard.padding);
    auto *names = new QVBoxLayout;
    names->setSpacing(WalletStyle::Transfer::kNetworkLinesSpacing);
    names->addWidget(plainLabel(wt(u"network_name"), WalletStyle::Transfer::kNetworkLabel, m_networkCard, false));
    m_networkName = plainLabel(QString(), WalletStyle::Transfer::kNetworkName, m_networkCard, false);
    names->addWidget(m_networkName);
    nl->addLayout(names, 1);
    m_networkSymbol = plainLabel(QString(), WalletStyle::Transfer::kNetworkSymbol, m_networkCard, false);
    nl->addWidget(m_networkSymbol);
    body.addWidget(m_networkCard);
}

// The recipient's address: typed, picked from the wallets or scanned.
void TransferPage::buildRecipient(QVBoxLayout &body)
{
    auto *recipientBlock = new QVBoxLayout;
    recipientBlock->setSpacing(WalletStyle::Transfer::kBlockSpacing);
    auto *rh = new QHBoxLayout;
    rh->addWidget(plainLabel(wt(u"recipient_address"), WalletStyle::Transfer::kHeading, this, false));
    rh->addStretch(1);
    auto *pick = AppTapArea::holder([this] { selectWallet(); }, this);
    pick->setObjectName(QStringLiteral("transfer-select-wallet"));
    auto *pl = new QHBoxLayout(pick);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(WalletStyle::Transfer::kPickWalletSpacing);
    pl->addWidget(plainLabel(wt(u"select_wallet"), WalletStyle::Transfer::kPickWallet, pick, false));
    pl->addWidget(new AppIconView(QStringLiteral("account_balance_wallet"), WalletStyle::Transfer::kPickWalletIcon,
                                  WalletStyle::Transfer::kPickWallet.ink(), pick));
    rh->addWidget(pick);
    recipientBlock->addLayout(rh);
    auto *recipientCard = new AppCard(WalletStyle::Transfer::kFieldCard, this);
    auto *rl = new QHBoxLayout(recipientCard);
    rl->setContentsMargins(WalletStyle::Transfer::kFieldCard.padding);
    m_recipient = new AppTextArea(cardFieldLook(WalletStyle::Transfer::kRecipientText, 400), recipientCard);
    m_recipient->setObjectName(QStringLiteral("transfer-recipient"));
    m_recipient->setPlaceholderText(wt(u"enter_address_hint"));
    m_recipient->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is fixed to the lines of the style, whatever the length of the text: with a line
    // spacing of 17 pixels it is 2 * 17 + 14 = 48.
    m_recipient->setFixedHeight(QFontMetrics(m_recipient->font()).lineSpacing() * WalletStyle::Transfer::kRecipientLines
                                + WalletStyle::Transfer::kRecipientPadding);
    // Set before textChanged is connected at the end of this method, so the address that came from
    // the controller does not go back to it as an edit.
    m_recipient->setPlainText(m_controller->recipient());
    rl->addWidget(m_recipient, 1);
    auto *scan = AppTapArea::holder([this] { scanQrCode(); }, recipientCard);
    scan->setObjectName(QStringLiteral("transfer-scan"));
    scan->setFixedSize(WalletStyle::Transfer::kScanButton, WalletStyle::Transfer::kScanButton);
    auto *sl = new QHBoxLayout(scan);
    // Centres the icon in the tap area: (36 - 20) / 2 leaves 8 pixels on each side.
    const int inset = (WalletStyle::Transfer::kScanButton - WalletStyle::Transfer::kScanIcon) / 2;
    sl->setContentsMargins(inset, inset, inset, inset);
    sl->addWidget(new AppIconView(QStringLiteral("qr_code_scanner"), WalletStyle::Transfer::kScanIcon,
                                  MobileTone::color(&MobileTone::textSecondary), scan));
    rl->addWidget(scan, 0, Qt::AlignVCenter);
    recipientBlock->addWidget(recipientCard);
    m_recipientHint = plainLabel(QString(), WalletStyle::Transfer::kError, this);
    m_recipientHint->setObjectName(QStringLiteral("transfer-recipient-hint"));
    recipientBlock->addWidget(m_recipientHint);
    body.addLayout(recipientBlock);
    connect(m_recipient, &QPlainTextEdit::textChanged, this,
            [this] { m_controller->setRecipient(m_recipient->toPlainText()); });
}

// The amount: the token chip, the field with "All", the balance and why the
// text typed cannot be sent.
void TransferPage::buildAmount(QVBoxLayout &body)
{
    auto *amountBlock = new QVBoxLayout;
    amountBlock->setSpacing(WalletStyle::Transfer::kBlockSpacing);
    auto *ah = new QHBoxLayout;
    ah->addWidget(plainLabel(wt(u"transfer_amount"), WalletStyle::Transfer::kHeading, this, false));
    ah->addStretch(1);
    // The chip gets its symbol and chevron here. The token's icon is missing on purpose: refresh()
    // makes it and puts it in front, because it has to be replaced when the token changes.
    m_chip = AppTapArea::holder([this] { selectCurrency(); }, this);
    m_chip->setObjectName(QStringLiteral("transfer-token-chip"));
    auto *cl = new QHBoxLayout(m_chip);
    cl->setContentsMargins(WalletStyle::Transfer::kChipPadding);
    cl->setSpacing(WalletStyle::Transfer::kChipSpacing);
    m_chipSymbol = plainLabel(QString(), WalletStyle::Transfer::kChipSymbol, m_chip, false);
    cl->addWidget(m_chipSymbol);
    cl->addWidget(new AppIconView(QStringLiteral("expand_more"), WalletStyle::Transfer::kChipChevron, MobileTone::color(&MobileTone::hint),
                                  m_chip));
    ah->addWidget(m_chip);
    amountBlock->addLayout(ah);
    auto *amountCard = new AppCard(WalletStyle::Transfer::kFieldCard, this);
    auto *al = new QHBoxLayout(amountCard);
    al->setContentsMargins(WalletStyle::Transfer::kAmountPadding);
    m_amount = new AppTextField(cardFieldLook(WalletStyle::Transfer::kAmountText.size, WalletStyle::Transfer::kAmountText.weight),
                                amountCard);
    m_amount->setObjectName(QStringLiteral("transfer-amount"));
    m_amount->setPlaceholderText(QStringLiteral("0"));
    // This asks an on-screen keyboard for number keys but does not filter the text, so a paste can
    // still bring in letters.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    al->addWidget(m_amount, 1);
    auto *all = walletPillButton(wt(u"all"), WalletStyle::Transfer::kAll, amountCard);
    all->setObjectName(QStringLiteral("transfer-all"));
    connect(all, &QAbstractButton::clicked, this, [this] { fillAll(); });
    al->addWidget(all);
    amountBlock->addWidget(amountCard);
    m_balance = plainLabel(QString(), WalletStyle::Transfer::kBalance, this, false);
    m_balance->setObjectName(QStringLiteral("transfer-balance"));
    amountBlock->addWidget(m_balance);
    // The field keeps what was typed or pasted; a text that is no amount
    // that can be sent stays as it is, with the reason under it, and Confirm
    // stays off.
    m_amountRefusal = plainLabel(QString(), WalletStyle::Transfer::kRefusal, this);
    m_amountRefusal->setObjectName(QStringLiteral("transfer-amount-refusal"));
    m_amountRefusal->hide();
    amountBlock->addWidget(m_amountRefusal);
    body.addLayout(amountBlock);
    // It has to be textChanged and not textEdited, because fillAll() sets the text from code and
    // textEdited is not sent for that.
    connect(m_amount, &QLineEdit::textChanged, this, [this](const QString &text) { m_controller->setAmount(text); });
}

TransferPage::~TransferPage() = default;

void TransferPage::open()
{
    m_controller->open();
}

// Reads the whole state from the controller instead of applying a single change, so it gives the
// same result however many changes came before it.
void TransferPage::refresh()
{
    const TransferController &c = *m_controller;
    const std::optional<NetworkData> &network = c.network();
    m_networkCard->setVisible(bool(network));
    if (network) {
        m_networkName->setText(network->name);
        m_networkSymbol->setText(network->symbol);
    }
    const AddressBalanceData &token = c.selectedToken();
    m_chipSymbol->setText(token.symbol);
    // The icon is a widget built for one token, so it is made anew when the token address differs
    // and kept on other refreshes. On the first pass there is none yet, and deleting the null
    // pointer does nothing.
    if (!m_chipIcon || m_chipToken != token.tokenAddress) {
        delete m_chipIcon;
        m_chipIcon = new NetworkIconView(token.chainid, token.chainType, token.tokenAddress, token.symbol,
                                         WalletStyle::Transfer::kChipIcon, {}, m_chip);
        // The cast relies on buildAmount() giving the chip a QHBoxLayout. Index 0 puts the icon
        // before the symbol; the deleted one has already left the layout by itself.
        static_cast<QHBoxLayout *>(m_chip->layout())->insertWidget(0, m_chipIcon);
        m_chipToken = token.tokenAddress;
    }
    m_balance->setText(wt(u"wallet_balance") + QStringLiteral("  ") + formatBalanceFinal(token.balance, 5) + u' '
                       + token.symbol);
    // Written only when the texts differ: setText() moves the cursor to the end, which would
    // disturb someone typing in the middle of the number.
    if (m_amount->text() != c.amount())
        m_amount->setText(c.amount());
    // An empty text hides its line, so the line takes no room in the layout. The recipient hint
    // and the general hint below follow the same rule.
    const QString refusal = c.amountRefusalText();
    m_amountRefusal->setText(refusal);
    m_amountRefusal->setVisible(!refusal.isEmpty());
    const QString recipientHint = c.recipientHintText();
    m_recipientHint->setText(recipientHint);
    m_recipientHint->setVisible(!recipientHint.isEmpty());
    const QString hint = c.hintText();
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    m_fee->setFee(c.selectedFee(), c.countdownText());
    // The button is switched through its action: with none it is disabled on the border fill, as
    // kNextButton describes. The action is set anew on each refresh, so it follows the
    // controller's answer in both directions.
    if (c.canConfirm())
        setBottomAction(m_confirm, [this] { confirmTransfer(); });
    else
        setBottomAction(m_confirm, {});
}

void TransferPage::fillAll()
{
    // The amount goes into the field and not straight to the controller; the field's textChanged
    // passes it on like a typed one.
    m_amount->setText(m_controller->maxAmount());
}

void TransferPage::selectNetworkFee()
{
    // The coroutine below dereferences feeOptions(), so it must not start before there are
    // options. It runs at once up to its first wait, which leaves no gap between this check and
    // that use.
    if (!m_controller->feeOptions())
        return;
    // The page is an argument and not a capture. Arguments are kept in the coroutine's frame,
    // while the captures of this temporary lambda would be gone when the wait ends. The other
    // actions below do the same.
    [](QPointer<TransferPage> self) -> QCoro::Task<void> {
        TransferController *c = self->m_controller;
        c->setFeeDialogOpen(true);
        const std::optional<NetworkFeeOptionSpeed> chosen =
            co_await NetworkFeeDialog::show(self, c->selectedFee(), *c->feeOptions());
        if (!self)
            co_return;
        // Cleared whether or not a fee was chosen, so the flag does not stay set after a cancel.
        // If the page is gone, its child controller went with it and nothing is left to clear.
        self->m_controller->setFeeDialogOpen(false);
        if (chosen)
            self->m_controller->selectFee(*chosen);
        self->setFocus();
    }(this);
}

void TransferPage::selectCurrency()
{
    // The page takes the focus itself, so a field being edited loses it before the picker opens.
    setFocus();
    [](QPointer<TransferPage> self) -> QCoro::Task<void> {
        // A copy, because the index that comes back belongs to the list that was shown, even if
        // the controller's list changes while the sheet is open.
        const QList<AddressBalanceData> tokens = self->m_controller->tokens();
        std::optional<AddressBalanceData> chosen;
        // An installed picker returns the token itself; the plain sheet returns an index that has
        // to be checked and looked up.
        if (const auto selectToken = walletRoutes(self).selectToken) {
            chosen = co_await selectToken(self, tokens);
        } else {
            const QVariant index = co_await showWalletBottomSheet(self, new TokenListSheet(tokens));
            bool ok = false;
            const int i = index.toInt(&ok);
            // An empty result, one that is no number and one outside the list count as no choice.
            // With three tokens only 0, 1 and 2 pass.
            if (index.isValid() && ok && i >= 0 && i < tokens.size())
                chosen = tokens[i];
        }
        if (!self || !chosen)
            co_return;
        self->m_controller->chooseToken(*chosen);
        self->setFocus();
    }(this);
}

void TransferPage::selectWallet()
{
    setFocus();
    [](QPointer<TransferPage> self) -> QCoro::Task<void> {
        TransferController *c = self->m_controller;
        // The accounts of the chain the page was opened for.
        QList<AccountAddressData> accounts;
        // Without a data service the list stays empty and the dialog still opens.
        if (DataService *data = c->dataService())
            accounts = AccountBook(*data).accountsOn(c->selectedToken().chainType, c->selectedToken().chainid);
        const std::optional<AccountAddressData> chosen =
            co_await WalletSelectionDialog::show(self, c->account(), accounts);
        if (!self || !chosen)
            co_return;
        self->m_recipient->setPlainText(chosen->address);
    }(this);
}

void TransferPage::scanQrCode()
{
    setFocus();
    [](QPointer<TransferPage> self) -> QCoro::Task<void> {
        const std::optional<QString> text = co_await QRScanPage::show(self);
        if (!self || !text)
            co_return;
        // The scanned text is tested against the chain type of the selected token. If it is no
        // address there, the field keeps what it had.
        if (validateAddress(*text, self->m_controller->selectedToken().chainType))
            self->m_recipient->setPlainText(*text);
    }(this);
}

void TransferPage::confirmTransfer()
{
    setFocus();
    [](QPointer<TransferPage> self) -> QCoro::Task<void> {
        const TransferController::Sent sent = co_await self->m_controller->confirm();
        if (!self)
            co_return;
        self->setFocus();
        WalletHost *host = WalletHost::of(self);
        showNotice(self, sent.notice, host);
        // The hash tells whether the transfer was sent. Without one the notice has been shown and
        // the page stays open with its fields as they are; with one the page closes.
        if (!sent.hash)
            co_return;
        // Found before the route is closed, because afterwards the page may no longer be in the
        // navigator's tree.
        QPointer<AppNavigator> navigator = walletNavigatorFor(self, host);
        closeWalletRoute(self, true);
        // The page has just been closed, so it is not used as the context here: the way home goes
        // through the host or, without one, through the navigator kept above.
        if (host)
            pageUntil(nullptr, QString::fromLatin1(WalletRoutes::kHomeMain), host);
        else if (navigator)
            navigator->popUntil(QString::fromLatin1(WalletRoutes::kHomeMain));
    }(this);
}

} // namespace qv::wallet

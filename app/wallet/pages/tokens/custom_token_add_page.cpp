/*
 * Takes a contract address, typed or scanned, looks up the token's symbol and decimals on the
 * account's network, and writes the token to the account's books on confirm. Edits of the address
 * restart m_debounce, whose timeout runs updateButtonState, while scan calls it directly. The
 * lookup fills the two read-only fields and, through setReady, gives the confirm button its action
 * or takes it away. Lookups can overlap, so m_generation decides whose answer counts. The work
 * runs in coroutines that outlast a single call, so the page and the host are held in QPointers
 * and tested again after each wait that is followed by more use of them.
 */
#include "app/wallet/pages/tokens/custom_token_add_page.h"

#include "app/wallet/pages/tokens/tokens_style.h"

#include "app/ui/app_card.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/assets/asset_widgets.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/qr/qr_scan.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/custom_chain_lookups.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/dialogs/wallet_dialogs.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/keys/eth_address.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// A field that is not enabled becomes read-only instead of disabled, so its text can still be
// selected and copied. The trailing value is passed to the look for a field that has buttons over
// its right end.
AppTextField *field(const QString &hint, bool enabled, QWidget *parent, int trailing = 0)
{
    AppTextFieldLook look = walletFieldLook(WalletStyle::Tokens::kFieldHeight);
    look.trailing = trailing;
    look.fontSize = WalletStyle::Tokens::kFieldText;
    look.fill = &MobileTone::surface;
    look.border = &MobileTone::divider;
    look.hint = &MobileTone::hint;
    auto *edit = new AppTextField(look, parent);
    edit->setPlaceholderText(hint);
    edit->setReadOnly(!enabled);
    return edit;
}

// Shows the overlay while it lives (nothing without one, or once its window
// has gone).
struct OverlayScope
{
    explicit OverlayScope(LoadingDialog *dialog) : scope(dialog, LoadingDialog::Style::indicator) {}
    Q_DISABLE_COPY(OverlayScope)
    LoadingScope scope;
};

// Gives null as soon as one link of the chain from host to loading dialog is missing; OverlayScope
// then shows nothing.
LoadingDialog *overlayOf(WalletHost *host)
{
    return host && host->data() && host->data()->dialogs() ? host->data()->dialogs()->loading : nullptr;
}

void toast(WalletHost *host, const QString &text)
{
    if (host)
        host->toast().baseToast(text);
}

} // namespace

CustomTokenAddPage::CustomTokenAddPage(WalletHost *host, AccountAddressData account, QWidget *parent)
    : QWidget(parent), m_host(host), m_account(std::move(account))
{
    setObjectName(QStringLiteral("custom-token-page"));
    auto *frame = new WalletPageFrame(wt(u"add_token"), MobileTone::color(&MobileTone::fill), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    QVBoxLayout *body = frame->body();
    const auto label = [frame](const QString &text) {
        auto *l = plainLabel(text, WalletStyle::Tokens::kFieldLabel, frame->bodyWidget());
        l->setContentsMargins(WalletStyle::Tokens::kFieldLabelPadding);
        return l;
    };
    body->addWidget(label(wt(u"contract_address")));
    auto *addressRow = new QHBoxLayout;
    m_address = field(wt(u"enter_contract_address"), true, frame->bodyWidget(), WalletStyle::Tokens::kAddressTrailing);
    m_address->setObjectName(QStringLiteral("custom-token-address"));
    addressRow->addWidget(m_address);
    body->addLayout(addressRow);
    // The clear and scan buttons sit at the field's right end.
    auto *clear = assetIconButton(QStringLiteral("cancel"), WalletStyle::Tokens::kFieldButton, WalletStyle::Tokens::kClearIcon, &MobileTone::icon, m_address);
    clear->setObjectName(QStringLiteral("custom-token-clear"));
    auto *scanButton = assetIconButton(QStringLiteral("qr_code_scanner"), WalletStyle::Tokens::kFieldButton, WalletStyle::Tokens::kScanIcon, &MobileTone::text,
                                           m_address);
    scanButton->setObjectName(QStringLiteral("custom-token-scan"));
    m_clear = clear;
    m_scan = scanButton;
    // The field gets its width from the layout, at times of its own, so the page watches the
    // field's resize events to keep the buttons at its right end.
    m_address->installEventFilter(this);
    connect(m_address, &QLineEdit::textChanged, this, &CustomTokenAddPage::placeFieldButtons);
    // Needs m_clear and m_scan, so it must come after both are set.
    placeFieldButtons();
    body->addWidget(label(wt(u"token_symbol")));
    m_symbol = field(wt(u"token_symbol"), false, frame->bodyWidget());
    m_symbol->setObjectName(QStringLiteral("custom-token-symbol"));
    body->addWidget(m_symbol);
    body->addWidget(label(wt(u"token_decimals")));
    m_decimals = field(wt(u"token_decimals_hint"), false, frame->bodyWidget());
    m_decimals->setObjectName(QStringLiteral("custom-token-decimals"));
    body->addWidget(m_decimals);
    body->addStretch(1);
    m_confirm = nextBottomButton(wt(u"confirm_button"));
    m_confirm->setObjectName(QStringLiteral("custom-token-confirm"));
    frame->addBottom(m_confirm);

    // Each start of a running timer begins the wait again: with the 500 ms delay, edits at 0 and
    // 300 ms lead to one timeout at 800 ms.
    m_debounce.setSingleShot(true);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        // The coroutine lambda captures nothing and takes the page as a parameter. Parameters are
        // copied into the coroutine's frame, while captures would be lost with the lambda object
        // once the coroutine is suspended.
        [](QPointer<CustomTokenAddPage> self) -> QCoro::Task<void> {
            if (!self)
                co_return;
            // Lives in the coroutine's frame, so the overlay stays up through the whole lookup,
            // whichever way that ends.
            OverlayScope overlay(overlayOf(self->m_host));
            co_await self->updateButtonState();
            // The overlay goes on the next turn of the event loop.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }(this);
    });
    // Reads lookupDelay at every start, so a changed delay holds from the next edit on.
    const auto restart = [this] { m_debounce.start(lookupDelay); };
    connect(m_address, &QLineEdit::textChanged, this, restart);
    // Selecting text restarts the timer as well, so a lookup can run again for an unchanged
    // address.
    connect(m_address, &QLineEdit::selectionChanged, this, restart);
    connect(clear, &QAbstractButton::clicked, this, &CustomTokenAddPage::clearFields);
    connect(scanButton, &QAbstractButton::clicked, this, [this] {
        [](QPointer<CustomTokenAddPage> self) -> QCoro::Task<void> {
            if (self)
                co_await self->scan();
        }(this);
    });
    setReady(false);
}

// Works from the right end inwards. In a field 300 wide, with buttons of 30, an inset of 10 and a
// spacing of 5, scan would stand at x = 260 and clear at 225. It also runs on every text change,
// which is what shows the clear button for the first character and hides it for an empty field.
void CustomTokenAddPage::placeFieldButtons()
{
    const int y = (m_address->height() - WalletStyle::Tokens::kFieldButton) / 2;
    const int scanX = m_address->width() - WalletStyle::Tokens::kFieldButtonInset - WalletStyle::Tokens::kFieldButton;
    m_scan->move(scanX, y);
    m_clear->move(scanX - WalletStyle::Tokens::kFieldButtonSpacing - WalletStyle::Tokens::kFieldButton, y);
    m_clear->setVisible(!m_address->text().isEmpty());
}

bool CustomTokenAddPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_address && event->type() == QEvent::Resize)
        placeFieldButtons();
    return QWidget::eventFilter(watched, event);
}

// Keeps the flag and the button's action in step: an empty action is set while the token is not
// ready. Change m_ready only through here.
void CustomTokenAddPage::setReady(bool ready)
{
    m_ready = ready;
    if (ready) {
        setBottomAction(m_confirm, [this] {
            [](QPointer<CustomTokenAddPage> self) -> QCoro::Task<void> {
                if (self)
                    co_await self->onConfirmPressed();
            }(this);
        });
    } else {
        setBottomAction(m_confirm, {});
    }
}

void CustomTokenAddPage::clearFields()
{
    // Makes a lookup that is still waiting out of date, so that its answer cannot fill the fields
    // just cleared.
    ++m_generation;
    m_address->clear();
    m_symbol->clear();
    m_decimals->clear();
    setReady(false);
}

// When the scanner gives no text, the fields stay as they are. Otherwise setText also starts the
// debounce timer if the text differs, so a second lookup follows the immediate one after the
// delay.
QCoro::Task<void> CustomTokenAddPage::scan()
{
    QPointer<CustomTokenAddPage> self(this);
    const std::optional<QString> text = co_await QrScanner::scan(this, m_host);
    if (!self || !text)
        co_return;
    m_address->setText(*text);
    co_await updateButtonState();
}

QCoro::Task<void> CustomTokenAddPage::updateButtonState()
{
    QPointer<CustomTokenAddPage> self(this);
    // Each lookup keeps the number it started with. If lookup 1 is still waiting when lookup 2
    // begins, it finds 1 != 2 on its return and leaves without touching the fields.
    const int generation = ++m_generation;
    ++m_lookups;
    ++m_running;
    // Lowers the count on every way out, early returns included. The QPointer is needed because
    // the page can be destroyed during the wait. A count, not a flag, since an older lookup may
    // end while a newer one still runs.
    struct Running
    {
        QPointer<CustomTokenAddPage> page;
        ~Running()
        {
            if (page)
                --page->m_running;
        }
    } running{self};
    const QString address = m_address->text();
    // Emptied before the checks, so that each early return below leaves no token details and no
    // confirm action.
    m_symbol->clear();
    m_decimals->clear();
    setReady(false);
    if (address.isEmpty() || !validateAddress(address, m_account.chainType))
        co_return;
    WalletHost *host = m_host;
    if (!host || !host->data() || !host->config() || !host->container())
        co_return;
    const std::optional<NetworkData> network = NetworkBook(*host->data()).network(m_account.chainType, m_account.chainid);
    if (!network)
        co_return;
    // An address that parses as an Ethereum one is looked up in its checksummed form; others go on
    // as typed. The field itself is not rewritten.
    const std::optional<Address20> parsed = parseEthAddress(address);
    const QString contract = parsed ? toChecksumAddress(*parsed) : address;

    const CustomTokenInfo info =
        co_await lookUpCustomToken(*host->data(), host->container()->auth(), *network, contract);
    // The page must be tested first: reading m_generation of a destroyed page would be invalid.
    if (!self || generation != m_generation)
        co_return;
    // The toast is for a lookup that found neither value. With a symbol but no decimals, the
    // symbol is shown without a toast and confirm stays off.
    if (!info.symbol && !info.decimals)
        toast(m_host, wt(u"token_info_not_found"));
    m_symbol->setText(info.symbol.value_or(QString()));
    m_decimals->setText(info.decimals.value_or(QString()));
    setReady(info.symbol.has_value() && info.decimals.has_value());
}

// Either lists a token the books already know or adds a new one. The host is held apart from the
// page, so the outcome can still be announced if the page closes during the wait.
QCoro::Task<void> CustomTokenAddPage::onConfirmPressed()
{
    QPointer<CustomTokenAddPage> self(this);
    QPointer<WalletHost> host = m_host;
    if (!host || !host->data())
        co_return;
    OverlayScope overlay(overlayOf(host));
    if (!m_ready)
        co_return;
    const QString address = m_address->text();
    AccountBook book(*host->data());
    // The answer has two levels: an empty outer value is a failed read, an empty inner value means
    // that the books have no such token.
    const auto existing = book.token(m_account.chainType, m_account.chainid, address);
    if (!existing) {
        toast(host, wt(u"add_token_failed"));
        co_return;
    }
    WalletManager manager(*host->data(), host->chainData());
    if (existing.value()) {
        const TokenData &row = *existing.value();
        const bool listed = row.showStatus == 1;
        if (!listed) {
            if (!book.setTokenListed(m_account.chainType, m_account.chainid, address, true)) {
                toast(host, wt(u"add_token_failed"));
                co_return;
            }
            manager.newTokenAccountBalance(m_account, row);
        }
        // Both cases close the page with true, also when the token was already listed and nothing
        // was written.
        toast(host, wt(listed ? u"token_exists" : u"add_token_success"));
        if (self)
            closeWalletRoute(self, true);
        co_return;
    }
    // Text that is no whole number, an empty one included, leaves ok false; newAddToken is then
    // skipped and the failure toast appears. "18" gives 18.
    bool ok = false;
    const qint64 decimals = m_decimals->text().toLongLong(&ok);
    bool added = false;
    if (ok)
        added = co_await manager.newAddToken(m_account, m_account.chainType, m_account.chainid, decimals,
                                             m_symbol->text(), address);
    if (!host)
        co_return;
    if (!added) {
        toast(host, wt(u"add_token_failed"));
        co_return;
    }
    toast(host, wt(u"add_token_success"));
    if (self)
        closeWalletRoute(self, true);
}

// Waits until the page is closed. A result without a value converts to false, so true comes from
// the closeWalletRoute calls in onConfirmPressed.
QCoro::Task<bool> CustomTokenAddPage::show(QWidget *context, AccountAddressData account)
{
    const QVariant result = co_await pushWalletPage(context, new CustomTokenAddPage(WalletHost::of(context), account));
    co_return result.toBool();
}

} // namespace qv::wallet

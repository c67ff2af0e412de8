/*
 * Shows one wallet account with its name, address and balance, and runs the actions that can be
 * taken on it. show() finds the host and reads the balance, the constructor builds the identity
 * block and the rows, and a tap on a row goes through openRow() to another page or to a coroutine.
 * Rename, key export and deletion wait for dialogs, during which the page or the host may be
 * destroyed, so both are held through QPointer and tested again after each wait. m_account is the
 * live row that a rename replaces, while m_created stays as it was at construction and is what
 * deletion uses.
 */
#include "app/wallet/pages/wallets/wallet_detail_page.h"

#include "app/wallet/pages/wallets/wallets_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_navigator.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/create/backup_flow.h"
#include "app/wallet/pages/wallets/create_wallet_child_page.h"
#include "app/wallet/pages/wallets/export_prikey_pages.h"
#include "app/wallet/pages/wallets/wallet_detail_dialogs.h"
#include "app/wallet/pages/wallets/wallet_sync_page.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/pages/widgets/wallet_list_row.h"
#include "app/wallet/pages/widgets/wallet_page_frame.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

QColor kWalletDetailPagePageBackground() { return MobileTone::color(&MobileTone::fill); }

// One 54-high row: title, optional coloured action text, chevron; the rule
// above it unless it is the first.
AppTapArea *detailRow(const QString &title, QColor titleColor, const QString &action, QColor actionColor, bool chevron,
                      bool ruleAbove, std::function<void()> onTap, QWidget *parent)
{
    AppTapArea *area = walletListRow(std::move(onTap), parent, ruleAbove, WalletStyle::Wallets::kDetailRowPadding.left());
    area->setFixedHeight(WalletStyle::Wallets::kDetailRowHeight);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(WalletStyle::Wallets::kDetailRowPadding);
    row->setSpacing(WalletStyle::Wallets::kDetailRowSpacing);
    auto *t = plainLabel(title, WalletStyle::Wallets::kDetailRowTitle, 400, titleColor, area, false);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(t, 1);
    // An empty action adds no label, so the title, with its stretch of 1, takes the free width.
    if (!action.isEmpty()) {
        auto *a = plainLabel(action, WalletStyle::Wallets::kDetailRowAction, 500, actionColor, area, false);
        a->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(a);
    }
    if (chevron)
        row->addWidget(new AppIconView(QStringLiteral("chevron_right"), WalletStyle::Wallets::kDetailRowChevron,
                                       MobileTone::color(&MobileTone::muted), area));
    return area;
}

} // namespace

// The order of the list is the order on screen. Type 0 accounts get one phrase row, export or
// backup depending on isBackup, and then the sub-wallet row; the sync row depends on the chain
// type alone. For example, a type 0 "evm" account that is not backed up gives ExportKey,
// BackupPhrase, SubWallets, Sync, while another type on another chain gives just ExportKey.
QList<WalletDetailPage::Row> WalletDetailPage::rowsFor(const AccountAddressData &account)
{
    QList<Row> rows{Row::ExportKey};
    if (account.type == 0)
        rows.append(account.isBackup ? Row::ExportPhrase : Row::BackupPhrase);
    if (account.type == 0)
        rows.append(Row::SubWallets);
    if (account.chainType == u"evm")
        rows.append(Row::Sync);
    return rows;
}

void WalletDetailPage::show(QWidget *context, WalletHost *host, const AccountAddressData &account)
{
    // A caller may pass a null host; it is then looked up from the context widget. If that finds
    // none either, the page still opens, with the balance "0", and the actions that need the host
    // check for it themselves.
    if (!host)
        host = WalletHost::of(context);
    AddressBalanceData balance;
    balance.balance = QStringLiteral("0");
    if (host && host->data())
        balance = AccountBook(*host->data()).coinBalance(account);
    pushWalletPage(context, new WalletDetailPage(host, account, balance), QStringLiteral("/wallet_detail"));
}

// Members initialise in the order they are declared, not in the order written here. m_account is
// declared before m_created, so it copies the row before m_created moves from it; swapping the two
// declarations would make m_account copy a moved-from row.
WalletDetailPage::WalletDetailPage(WalletHost *host, AccountAddressData account, AddressBalanceData balance,
                                   QWidget *parent)
    : QWidget(parent), m_host(host), m_account(account), m_created(std::move(account)), m_balance(std::move(balance))
{
    setObjectName(QStringLiteral("wallet-detail-page"));
    auto *frame = new WalletPageFrame(wt(QStringLiteral("wallet_detail")), kWalletDetailPagePageBackground(), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    QVBoxLayout *body = frame->body();
    body->setContentsMargins(WalletStyle::Wallets::kDetailMargins);
    body->addWidget(buildIdentity(frame));
    body->addSpacing(WalletStyle::Wallets::kRowsGap);
    buildRows(*body, frame);
    body->addStretch(1);
}

// The wallet's name, its address to copy, its balance and "Edit name".
QWidget *WalletDetailPage::buildIdentity(QWidget *frame)
{
    auto *identity = new QWidget(frame);
    identity->setAutoFillBackground(true);
    QPalette white = identity->palette();
    white.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
    identity->setPalette(white);
    auto *ib = new QVBoxLayout(identity);
    ib->setContentsMargins(WalletStyle::Wallets::kIdentityMargins);
    ib->setSpacing(WalletStyle::Wallets::kIdentitySpacing);
    // Kept as a member because rename() rewrites it; the address and balance labels are filled
    // once and not touched again.
    m_name = plainLabel(m_account.name, WalletStyle::Wallets::kIdentityName, identity);
    m_name->setObjectName(QStringLiteral("wallet-detail-name"));
    m_name->setAlignment(Qt::AlignCenter);
    ib->addWidget(m_name);
    auto *addressLine = AppTapArea::holder([this] { copyAddress(); }, identity);
    addressLine->setObjectName(QStringLiteral("wallet-detail-address"));
    auto *al = new QHBoxLayout(addressLine);
    al->setContentsMargins(0, 0, 0, 0);
    al->setSpacing(WalletStyle::Wallets::kAddressSpacing);
    auto *address = new HighlightedAddress(m_account.address, Qt::AlignCenter, WalletStyle::Wallets::kAddressText, addressLine);
    address->setAttribute(Qt::WA_TransparentForMouseEvents);
    al->addWidget(address, 1);
    al->addWidget(new AppIconView(QStringLiteral("content_copy"), WalletStyle::Wallets::kAddressCopy,
                                  MobileTone::color(&MobileTone::hint), addressLine),
                  0, Qt::AlignVCenter);
    ib->addWidget(addressLine);
    auto *balance = plainLabel(m_balance.balance + u' ' + m_balance.symbol, WalletStyle::Wallets::kIdentityBalance, identity);
    balance->setObjectName(QStringLiteral("wallet-detail-balance"));
    balance->setAlignment(Qt::AlignCenter);
    ib->addWidget(balance);
    auto *edit = walletPillButton(wt(QStringLiteral("edit_wallet_name")), WalletStyle::Wallets::kEditName, identity);
    edit->setObjectName(QStringLiteral("wallet-detail-edit-name"));
    // The returned task is dropped. A QCoro task starts running at once and carries on after its
    // handle is destroyed, so the rename still completes.
    connect(edit, &QAbstractButton::clicked, this, [this] { rename(); });
    ib->addWidget(edit, 0, Qt::AlignHCenter);
    return identity;
}

// A row per thing to do with the wallet, "Delete" apart under them.
void WalletDetailPage::buildRows(QVBoxLayout &body, QWidget *frame)
{
    // Tracks the first row, which has no rule above it; the later ones in the loop do.
    bool first = true;
    for (const Row row : rowsFor(m_account)) {
        QString title;
        // Stays empty except for BackupPhrase, so that is the one row with coloured text beside
        // its chevron.
        QString action;
        QString name;
        switch (row) {
        case Row::ExportKey:
            title = wt(QStringLiteral("export_private_key"));
            name = QStringLiteral("export-key");
            break;
        case Row::ExportPhrase:
            title = wt(QStringLiteral("export_mnemonic_option"));
            name = QStringLiteral("export-phrase");
            break;
        case Row::BackupPhrase:
            title = wt(QStringLiteral("backup_mnemonic"));
            action = wt(QStringLiteral("backup_now_btn"));
            name = QStringLiteral("backup-phrase");
            break;
        case Row::SubWallets:
            title = wt(QStringLiteral("create_sub_wallet"));
            name = QStringLiteral("sub-wallets");
            break;
        case Row::Sync:
            title = wt(QStringLiteral("wallet_sync"));
            name = QStringLiteral("sync");
            break;
        }
        // The lambda keeps the Row value, not the account. openRow() reads m_account when tapped,
        // so a name changed in the meantime is carried to the next page.
        AppTapArea *w = detailRow(title, MobileTone::color(&MobileTone::text), action, MobileTone::color(&MobileTone::warning), true,
                                  !first, [this, row] { openRow(row); }, frame);
        w->setObjectName(QStringLiteral("wallet-detail-row-") + name);
        first = false;
        body.addWidget(w);
    }
    body.addSpacing(WalletStyle::Wallets::kRowsGap);
    // Deletion is not part of rowsFor(): it is offered for every account and stands after a gap,
    // without a rule or a chevron.
    AppTapArea *del = detailRow(wt(QStringLiteral("delete_wallet")), MobileTone::color(&MobileTone::danger), QString(), QColor(), false,
                                false, [this] { deleteWallet(); }, frame);
    del->setObjectName(QStringLiteral("wallet-detail-delete"));
    body.addWidget(del);
}

// Does nothing while the host is gone or has no kit.
void WalletDetailPage::copyAddress()
{
    if (m_host && m_host->kit())
        m_host->copyHandler().copy(m_account.address, wt(QStringLiteral("address_copied")));
}

void WalletDetailPage::openRow(Row row)
{
    WalletHost *host = m_host;
    switch (row) {
    case Row::ExportKey:
        exportPrivateKey();
        break;
    case Row::ExportPhrase:
        // Uses the same guide page as BackupPhrase; the two flows differ in the extra false and
        // the title passed to backupAccount.
        pushWalletPage(this, new BackupMnemonicGuidePage(
                                 BackupFlow::backupAccount(host, m_account, false, wt(QStringLiteral("export_mnemonic_option")))));
        break;
    case Row::BackupPhrase:
        pushWalletPage(this, new BackupMnemonicGuidePage(BackupFlow::backupAccount(host, m_account)));
        break;
    case Row::SubWallets:
        CreateWalletxChildPage::show(this, host, m_account);
        break;
    case Row::Sync:
        WalletSyncPage::show(this, host, m_account);
        break;
    }
}

// Waits for the name sheet, stores the new name and then updates the label. Cancelling, or a store
// that returns no row, leaves both m_account and the label as they were.
QCoro::Task<void> WalletDetailPage::rename()
{
    QPointer<WalletDetailPage> self(this);
    const std::optional<QString> name = co_await EditNameWalletDialog::show(this, m_account.name, wt(QStringLiteral("edit_wallet_name")));
    // self comes first in the test: once the page is destroyed, reading m_host would already touch
    // freed memory.
    if (!self || !name || name->isEmpty() || !m_host || !m_host->data())
        co_return;
    const std::optional<AccountAddressData> updated = m_host->data()->updateAccountName(m_account, *name);
    if (!updated)
        co_return;
    // The row returned by the store replaces the whole account, so a second rename and the pages
    // opened later start from the stored state.
    m_account = *updated;
    m_name->setText(m_account.name);
}

// Opens the checklist and returns; the work happens in the callback, run when Next is pressed
// there. The callback may run more than once, because the guide stays open when no key is
// obtained, for instance after a failed password, and Next can be pressed again.
QCoro::Task<void> WalletDetailPage::exportPrivateKey()
{
    QPointer<WalletDetailPage> self(this);
    QPointer<WalletHost> host = m_host;
    // A copy, since the callback runs after this function has returned and must not depend on the
    // page still existing to know which account is meant.
    const AccountAddressData account = m_account;
    ExportPrikeyGuidePage::show(this, [self, host, account](QWidget *guide) {
        QPointer<QWidget> guideGuard(guide);
        // The inner lambda captures nothing and receives its state as parameters. Parameters are
        // copied into the coroutine frame and live until it ends, whereas captures belong to the
        // lambda object, which is a temporary here and gone after the first suspension.
        [](QPointer<WalletDetailPage> self, QPointer<WalletHost> host, AccountAddressData account,
           QPointer<QWidget> guide) -> QCoro::Task<void> {
            if (!host || !host->data() || !host->container())
                co_return;
            DataService *data = host->data();
            WalletPasswordPrompt *prompt = host->container()->dialogs().prompt;
            KeyHex key = co_await AccountBook(*data).privateKeyHex(account, prompt);
            // A failure that carries a notice is shown as a toast; one without a notice ends
            // quietly. The host is tested again because it may have gone while the key was being
            // fetched.
            if (!key && key.notice && host)
                host->toast().baseToast(noticeText(key.notice, host->kit() ? host->kit()->l10n() : nullptr));
            // The key page opens only if both the details page and the guide still exist, so a
            // user who has left either one is not shown a key afterwards.
            if (!key || !self || !guide)
                co_return;
            AppNavigator *nav = AppNavigator::of(guide);
            if (!nav)
                co_return;
            // The key page takes the guide's place: back returns to the details.
            nav->pushRoute(new ExportPrikeyPage(*key.hex), AppNavigator::RouteKind::Page, QStringLiteral("/export_key"));
            // The guide is finished after the push, so the details page is not uncovered between
            // the two.
            nav->finish(guide);
            key.hex->fill(u'0');
        }(self, host, account, guideGuard);
    });
    // Nothing is awaited here; the co_return is what makes the function a coroutine, as its Task
    // return type requires.
    co_return;
}

// Two gates stand before the deletion: the warning must be confirmed, and deleteAccount() receives
// the password prompt. The page closes only when deletion reports true, so a refusal leaves the
// user on the details.
QCoro::Task<void> WalletDetailPage::deleteWallet()
{
    QPointer<WalletDetailPage> self(this);
    const bool confirmed = co_await WarningDialog::show(this, wt(QStringLiteral("delete_wallet_hint")), wt(QStringLiteral("delete_wallet")));
    if (!confirmed || !self || !m_host || !m_host->data() || !m_host->container())
        co_return;
    WalletPasswordPrompt *prompt = m_host->container()->dialogs().prompt;
    // The temporary AccountBook lives until the end of the full expression, and that includes the
    // co_await, so it outlasts the suspension.
    const bool deleted = co_await AccountBook(*m_host->data()).deleteAccount(m_created, prompt);
    if (deleted && self)
        closeWalletRoute(self);
}

} // namespace qv::wallet

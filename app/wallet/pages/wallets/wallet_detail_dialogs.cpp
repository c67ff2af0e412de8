/*
 * Builds two dialogs, one that asks for a new wallet name and one that asks for a yes before a
 * deletion, and turns their answers into typed results. In each, a static show() creates the
 * widget, opens it as a route and awaits the QVariant the route closes with. The buttons end the
 * route through closeWalletRoute: cancelling passes no value, confirming passes the trimmed name
 * or true. show() maps a missing value to nullopt or false, so callers handle a single negative
 * case.
 */
#include "app/wallet/pages/wallets/wallet_detail_dialogs.h"

#include "app/wallet/pages/wallets/wallets_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icons.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/manage_util.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/pages/widgets/wallet_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

} // namespace

EditNameWalletDialog::EditNameWalletDialog(const QString &currentName, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("edit-wallet-name"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Wallets::kRenameMargins);
    box->setSpacing(WalletStyle::Wallets::kRenameSpacing);
    box->addWidget(new TitleWithLeftLine(title, this));
    m_field = manageTextField(currentName, WalletStyle::Wallets::kRenameFieldHeight, this);
    m_field->setObjectName(QStringLiteral("edit-wallet-name-field"));
    m_field->setMaxLength(kMaxLength);
    box->addWidget(m_field);
    auto *row = new QHBoxLayout;
    row->setSpacing(WalletStyle::Wallets::kActionsSpacing);
    auto *cancel = walletPillButton(mt("cancel"), WalletStyle::Wallets::kRenameCancel, this);
    cancel->setObjectName(QStringLiteral("edit-wallet-name-cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this); });
    m_confirm = walletPillButton(mt("confirm_button"), WalletStyle::Wallets::kRenameConfirm, this);
    m_confirm->setObjectName(QStringLiteral("edit-wallet-name-confirm"));
    setDisabledLook(m_confirm, &MobileTone::border, &MobileTone::textSecondary);
    connect(m_confirm, &QAbstractButton::clicked, this, &EditNameWalletDialog::confirm);
    row->addWidget(cancel, 1);
    row->addWidget(m_confirm, 1);
    box->addLayout(row);
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_confirm->setEnabled(canConfirm()); });
    // Return reaches confirm() without going through the button, so it also fires while the button
    // is disabled; confirm() therefore checks the text itself.
    connect(m_field, &QLineEdit::returnPressed, this, &EditNameWalletDialog::confirm);
    // textChanged fires only on a change, so the starting state has to be set by hand. The button
    // stays off until an edit leaves some visible text.
    m_confirm->setEnabled(false);
}

// Judged after trimming: three spaces count as empty, while " Main " passes and is sent on as
// "Main".
bool EditNameWalletDialog::canConfirm() const
{
    return !m_field->text().trimmed().isEmpty();
}

void EditNameWalletDialog::confirm()
{
    if (canConfirm())
        closeWalletRoute(this, m_field->text().trimmed());
}

// The strings are taken by value because a coroutine keeps its parameters across co_await, whereas
// a reference could outlast the caller's string.
QCoro::Task<std::optional<QString>> EditNameWalletDialog::show(QWidget *context, QString currentName, QString title)
{
    auto *dialog = new EditNameWalletDialog(currentName, title);
    WalletSheetOptions options;
    options.dismissible = false;
    options.background = MobileTone::surface();
    const QVariant result = co_await showWalletBottomSheet(context, dialog, options);
    // Cancel closes with no value, and an invalid QVariant converts to an empty string, so
    // cancelling ends in the nullopt branch below.
    const QString name = result.toString().trimmed();
    if (name.isEmpty())
        co_return std::nullopt;
    co_return name;
}

// The colour is looked up at each paint instead of being stored, so a repaint uses whatever tone
// is current.
void EditNameWalletDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), MobileTone::color(&MobileTone::surface));
}

WarningDialog::WarningDialog(const QString &content, const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("warning-dialog"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Wallets::kWarningMargins);
    box->setSpacing(WalletStyle::Wallets::kWarningSpacing);
    box->addWidget(new AppIconView(QStringLiteral("warning"), WalletStyle::Wallets::kWarningIcon,
                                   MobileTone::color(&MobileTone::warning), this),
                   0, Qt::AlignHCenter);
    auto *t = plainLabel(title, WalletStyle::Wallets::kWarningTitle, this);
    t->setAlignment(Qt::AlignCenter);
    box->addWidget(t);
    auto *c = plainLabel(content, WalletStyle::Wallets::kWarningText, this);
    c->setAlignment(Qt::AlignCenter);
    box->addWidget(c);
    box->addSpacing(WalletStyle::Wallets::kWarningActionsGap);
    auto *row = new QHBoxLayout;
    row->setSpacing(WalletStyle::Wallets::kActionsSpacing);
    auto *cancel = walletPillButton(mt("cancel"), WalletStyle::kPromptCancel, this);
    cancel->setObjectName(QStringLiteral("warning-dialog-cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this); });
    auto *confirm = walletPillButton(wt(QStringLiteral("confirm_delete")), WalletStyle::kPromptConfirm, this);
    confirm->setObjectName(QStringLiteral("warning-dialog-confirm"));
    connect(confirm, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this, true); });
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    box->addLayout(row);
}

QCoro::Task<bool> WarningDialog::show(QWidget *context, QString content, QString title)
{
    const QVariant result = co_await showWalletDialog(context, new WarningDialog(content, title));
    // The type is checked first because toBool() is also true for other values, such as most
    // non-empty strings. A route closed without a value yields an invalid QVariant and so counts
    // as a refusal.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

// Paints just the rounded shape; the corners outside the radius are left untouched so that what
// lies behind the dialog shows there. Without NoPen the default pen would add an outline.
void WarningDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(MobileTone::color(&MobileTone::surface));
    p.drawRoundedRect(QRectF(rect()), WalletStyle::Wallets::kWarningRadius, WalletStyle::Wallets::kWarningRadius);
}

} // namespace qv::wallet

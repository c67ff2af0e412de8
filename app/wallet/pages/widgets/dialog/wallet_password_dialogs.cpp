/*
 * Asks for the wallet password in two ways: a full page that sets a new one and a bottom sheet
 * that checks an existing one. Each show() opens its widget, waits for the route to close and
 * turns the closing value into an optional string, where nullopt stands for a cancel or a missing
 * navigator. The page applies PasswordRules at every text change, while the sheet passes the typed
 * text to an asynchronous verifier and closes itself with a value only when that gives a non-empty
 * result. WalletPasswordPromptUi opens both on the host's navigator.
 */
#include "app/wallet/pages/widgets/dialog/wallet_password_dialogs.h"

#include "app/wallet/pages/widgets/widgets_style.h"

#include "app/ui/app_card.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_navigator.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/common_app_bar.h"
#include "app/wallet/pages/widgets/dialog/password_field.h"
#include "app/wallet/pages/widgets/dialog/password_rules.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/pages/widgets/wallet_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::wallet {

namespace {

// The close mark of the sheets.
AppIconButton *closeIcon(QWidget *parent)
{
    auto *button = walletIconButton(QStringLiteral("close"), WalletStyle::Widgets::kCloseIcon, &MobileTone::text, parent);
    button->setObjectName(QStringLiteral("wallet-close"));
    return button;
}

} // namespace

SetWalletPasswordDialogPage::SetWalletPasswordDialogPage(QString title, QString hint, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("set-wallet-password-page"));
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
    setPalette(bg);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *bar = new CommonAppBar(QString(), [this] { cancel(); }, MobileTone::color(&MobileTone::surface));
    auto *close = closeIcon(bar);
    // The close mark is a child of the bar but not in its layout, so it is placed by hand; the
    // bar's own back button is hidden in its favour.
    close->move(WalletStyle::Widgets::kBarClosePosition);
    bar->setBackVisible(false);
    connect(close, &QAbstractButton::clicked, this, [this] { cancel(); });
    page->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(WalletStyle::Widgets::kSetPasswordMargins);
    body->setSpacing(0);
    body->addWidget(new TitleWithLeftLine(title, WalletStyle::Widgets::kSetPasswordTitleBar, WalletStyle::Widgets::kSetPasswordTitle.size,
                                          WalletStyle::Widgets::kSetPasswordTitle.weight, this));
    body->addSpacing(WalletStyle::Widgets::kSetPasswordTitleGap);
    body->addWidget(plainLabel(wt(u"password_instruction"), WalletStyle::Widgets::kSetPasswordInstruction, this));
    body->addSpacing(WalletStyle::Widgets::kSetPasswordFieldsGap);
    body->addWidget(plainLabel(wt(u"password"), WalletStyle::Widgets::kFieldLabel, this));
    body->addSpacing(WalletStyle::Widgets::kFieldLabelGap);
    // Both fields filter their input, so an edit cannot leave a space or another disallowed
    // character in a new password.
    m_password = new PasswordField(true, this);
    m_password->setObjectName(QStringLiteral("wallet-password"));
    m_password->setPlaceholderText(hint);
    body->addWidget(m_password);
    body->addSpacing(WalletStyle::Widgets::kFieldsSpacing);
    body->addWidget(plainLabel(wt(u"confirm_password"), WalletStyle::Widgets::kFieldLabel, this));
    body->addSpacing(WalletStyle::Widgets::kFieldLabelGap);
    m_confirm = new PasswordField(true, this);
    m_confirm->setObjectName(QStringLiteral("wallet-password-confirm"));
    m_confirm->setPlaceholderText(hint);
    body->addWidget(m_confirm);
    body->addStretch(1);
    page->addLayout(body, 1);
    m_button = nextBottomButton(wt(u"confirm_button"), {}, this);
    page->addWidget(m_button);
    connect(m_password, &QLineEdit::textChanged, this, &SetWalletPasswordDialogPage::evaluate);
    connect(m_confirm, &QLineEdit::textChanged, this, &SetWalletPasswordDialogPage::evaluate);
    // Sets the starting state: with both fields empty there is no error line and the button has no
    // action.
    evaluate();
}

bool SetWalletPasswordDialogPage::mismatchShown() const
{
    // The error text is the only record of this state; evaluate() sets and clears it.
    return !m_confirm->error().isEmpty();
}

bool SetWalletPasswordDialogPage::tooShortShown() const
{
    return !m_password->error().isEmpty();
}

// Derives both error lines and the button from the two texts. "abc12" shows too short; "abc123"
// with "abc" shows the mismatch; "abc123" with an empty confirmation shows neither line but still
// gives the button no action; "abc123" twice enables it.
void SetWalletPasswordDialogPage::evaluate()
{
    const QString pw = m_password->text();
    const QString again = m_confirm->text();
    // Said while typing, under the field: a grey Confirm alone does not tell why.
    m_confirm->setError(PasswordRules::showsMismatch(pw, again) ? wt(u"password_mismatch") : QString());
    m_password->setError(PasswordRules::showsTooShort(pw) ? wt(u"password_too_short") : QString());
    if (PasswordRules::canConfirm(pw, again))
        setBottomAction(m_button, [this] { confirmPassword(); });
    else
        setBottomAction(m_button, {});
}

void SetWalletPasswordDialogPage::confirmPassword()
{
    // Checked again at the press, so the route never closes with a password that breaks the rules.
    if (!PasswordRules::canConfirm(m_password->text(), m_confirm->text()))
        return;
    closeWalletRoute(this, m_password->text());
}

void SetWalletPasswordDialogPage::cancel()
{
    closeWalletRoute(this);
}

QCoro::Task<std::optional<QString>> SetWalletPasswordDialog::show(QWidget *context)
{
    // Tested before the page is created, as without a navigator nothing would take ownership of
    // it.
    if (!walletNavigatorFor(context))
        co_return std::nullopt;
    const QVariant answer = co_await pushWalletPage(
        context, new SetWalletPasswordDialogPage(wt(u"set_password"), wt(u"password_input_min")));
    // cancel() closes the route without a value, so anything but a QString means that no password
    // was set.
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer.toString();
}

InputPasswordDialog::InputPasswordDialog(Verifier verifier, QWidget *parent)
    : QWidget(parent), m_verifier(std::move(verifier))
{
    setObjectName(QStringLiteral("input-password-dialog"));
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
    setPalette(bg);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(WalletStyle::Widgets::kInputPasswordMargins);
    box->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->addSpacing(WalletStyle::Widgets::kInputPasswordTitleInset);
    auto *title = plainLabel(wt(u"wallet_password"), WalletStyle::Widgets::kInputPasswordTitle, this);
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title, 1);
    auto *close = closeIcon(this);
    header->addWidget(close);
    connect(close, &QAbstractButton::clicked, this, [this] { closeWalletRoute(this); });
    box->addLayout(header);
    box->addSpacing(WalletStyle::Widgets::kInputPasswordFieldGap);
    // Unfiltered, unlike the fields for a new password: the text stays as typed, and only the
    // spaces around it are dropped when it is submitted.
    m_field = new PasswordField(false, this);
    m_field->setObjectName(QStringLiteral("input-password-field"));
    m_field->setPlaceholderText(wt(u"enter_password_hint"));
    box->addWidget(m_field);
    box->addSpacing(WalletStyle::Widgets::kInputPasswordButtonGap);
    auto *button = walletPillButton(wt(u"confirm_button"), WalletStyle::kSheetConfirm, this);
    // Disabled: the pale fill with a blue label (white on it could not be read).
    setDisabledLook(button, &MobileTone::accentSoft, &MobileTone::accentText);
    button->setObjectName(QStringLiteral("input-password-confirm"));
    m_button = button;
    box->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, &InputPasswordDialog::submit);
    connect(m_field, &AppTextField::submitted, this, &InputPasswordDialog::submit);
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        // A wrong-password line goes away once there is something new to try, but emptying the
        // field leaves it in place.
        if (!m_field->text().trimmed().isEmpty())
            m_field->setError(QString());
        sync();
    });
    sync();
    m_field->setFocus();
    // Once shown on top of its route, the field has the keyboard.
    QTimer::singleShot(0, m_field, [field = m_field] {
        // The field is the timer's context object, so this does not run if the field has been
        // destroyed in the meantime.
        if (field->isVisible())
            field->setFocus(Qt::PopupFocusReason);
    });
}

QString InputPasswordDialog::errorText() const
{
    return m_field->error();
}

bool InputPasswordDialog::canSubmit() const
{
    return !m_field->text().trimmed().isEmpty();
}

void InputPasswordDialog::sync()
{
    m_button->setEnabled(canSubmit());
}

void InputPasswordDialog::submit()
{
    // Return in the field arrives here without passing through the button, so the button being
    // disabled is not enough.
    if (!canSubmit())
        return;
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // whereas captures would die with this temporary lambda at the first suspension. The task is
    // not awaited, so submit() returns while the check may still be running.
    [](QPointer<InputPasswordDialog> self) -> QCoro::Task<void> {
        if (self)
            co_await self->runSubmit();
    }(this);
}

QCoro::Task<void> InputPasswordDialog::runSubmit()
{
    QPointer<InputPasswordDialog> self(this);
    const QString typed = m_field->text().trimmed();
    // A copy in the coroutine's frame keeps the verifier and whatever it captured alive, even if
    // the dialog and its m_verifier are destroyed during the wait.
    const Verifier verify = m_verifier;
    const std::optional<QString> result = co_await verify(typed);
    // The sheet may have been closed and deleted during the wait, so no member may be touched
    // before this test.
    if (!self)
        co_return;
    // Both nullopt and an empty string count as a failed check; the typed text then stays in the
    // field for another try.
    if (result && !result->isEmpty()) {
        m_field->clearFocus();
        // The route closes with what the verifier returned, which need not be the typed text.
        closeWalletRoute(this, *result);
        co_return;
    }
    m_field->setError(wt(u"password_error_retry"));
}

QCoro::Task<std::optional<QString>> InputPasswordDialog::show(QWidget *context, Verifier verifier)
{
    if (!walletNavigatorFor(context))
        co_return std::nullopt;
    WalletSheetOptions options;
    options.background = MobileTone::surface();
    const QVariant answer = co_await showWalletBottomSheet(context, new InputPasswordDialog(std::move(verifier)),
                                                           options);
    // Closing by the close mark carries no string, so it ends as nullopt, just as an empty answer
    // does.
    if (answer.typeId() != QMetaType::QString || answer.toString().isEmpty())
        co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<std::optional<QString>>
WalletPasswordPromptUi::askExisting(std::function<QCoro::Task<std::optional<QString>>(QString)> verify)
{
    QPointer<WalletHost> host = m_host;
    // A host that is gone or has no navigator gives the same nullopt as a cancelled prompt, so the
    // caller cannot tell them apart, and verify is not called.
    if (!host || !host->navigator())
        co_return std::nullopt;
    co_return co_await InputPasswordDialog::show(host->navigator(), std::move(verify));
}

QCoro::Task<std::optional<QString>> WalletPasswordPromptUi::askNew()
{
    QPointer<WalletHost> host = m_host;
    if (!host || !host->navigator())
        co_return std::nullopt;
    // The navigator itself serves as the context widget, so the page does not depend on which
    // wallet screen is open.
    co_return co_await SetWalletPasswordDialog::show(host->navigator());
}

} // namespace qv::wallet

#pragma once

// The wallet password dialogs:
// - SetWalletPasswordDialogPage: the page on which the first wallet password
//   is set (two filtered fields, at least 6 characters, equal); it closes
//   with the password as typed, or with nothing from its close icon.
// - InputPasswordDialog: the sheet that asks for the password again; it
//   hands the trimmed text to a verifier and closes with the verifier's first
//   non-empty result; a wrong password shows "password_error_retry" and
//   keeps the sheet open. No limit on attempts.
// - WalletPasswordPromptUi: both, as the vault's password prompt.

#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppButton;
class QLabel;

namespace qv::wallet {

class CommonAppBar;
class PasswordField;

class SetWalletPasswordDialogPage : public QWidget
{
    Q_OBJECT
public:
    SetWalletPasswordDialogPage(QString title, QString hint, QWidget *parent = nullptr);

    PasswordField *passwordField() const { return m_password; }
    PasswordField *confirmField() const { return m_confirm; }
    AppButton *confirmButton() const { return m_button; }
    bool mismatchShown() const;
    bool tooShortShown() const;

    // Closes the route with the password (nothing when the button is disabled).
    void confirmPassword();
    void cancel();

private:
    void evaluate();

    PasswordField *m_password;
    PasswordField *m_confirm;
    AppButton *m_button;
};

namespace SetWalletPasswordDialog {
// Pushes the page on the navigator of `context`; the password, or none.
QCoro::Task<std::optional<QString>> show(QWidget *context);
} // namespace SetWalletPasswordDialog

class InputPasswordDialog : public QWidget
{
    Q_OBJECT
public:
    using Verifier = std::function<QCoro::Task<std::optional<QString>>(QString)>;

    explicit InputPasswordDialog(Verifier verifier, QWidget *parent = nullptr);

    PasswordField *field() const { return m_field; }
    QString errorText() const;
    bool canSubmit() const;
    QWidget *confirmButton() const { return m_button; }

    // Hands the trimmed text to the verifier (only while there is text).
    void submit();

    // Opens the sheet; the verifier's accepted result, or none when closed.
    static QCoro::Task<std::optional<QString>> show(QWidget *context, Verifier verifier);

private:
    QCoro::Task<void> runSubmit();
    void sync();

    Verifier m_verifier;
    PasswordField *m_field;
    QWidget *m_button;
};

// The prompt of the vault on the wallet navigator of `host`.
class WalletPasswordPromptUi : public WalletPasswordPrompt
{
public:
    explicit WalletPasswordPromptUi(WalletHost *host) : m_host(host) {}

    QCoro::Task<std::optional<QString>>
    askExisting(std::function<QCoro::Task<std::optional<QString>>(QString)> verify) override;
    QCoro::Task<std::optional<QString>> askNew() override;

private:
    QPointer<WalletHost> m_host;
};

} // namespace qv::wallet

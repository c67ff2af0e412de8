#pragma once

// The recovery-phrase pages: the security guide before a new wallet, the
// checklist, the phrase itself (hidden until tapped, copy, the backup
// buttons), the warning before skipping the backup and the success dialog.
// A new wallet is stored only at the end: when the quiz is passed and
// confirmed (backed up) or when the backup is skipped (not backed up).

#include "app/wallet/storage/db/wallet_rows.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <array>
#include <functional>
#include <optional>

class AppButton;
class QAbstractButton;

namespace qv::wallet {

class WalletHost;

// Runs when the phrase is confirmed (quiz passed) or the backup is skipped;
// true: the backup (or the new wallet) is recorded.
using BackupCallback = std::function<QCoro::Task<bool>(QWidget *context, QStringList words)>;
// Gives the phrase to show (none: stay on the checklist).
using MnemonicSource = std::function<QCoro::Task<std::optional<QStringList>>(QWidget *context)>;

struct BackupFlow
{
    QString title; // empty: "backup_mnemonic"
    bool isConfirm = true;
    BackupCallback onConfirm;
    BackupCallback onLater; // unset for existing accounts
    MnemonicSource getMnemonic;

    // A new wallet on `network`: a new 12-word phrase on every Next; stored
    // when confirmed or skipped.
    static BackupFlow create(WalletHost *host, const NetworkData &network);
    // The phrase of an existing account (asks for the wallet password).
    static BackupFlow backupAccount(WalletHost *host, const AccountAddressData &account, bool isConfirm = true,
                                    QString title = {});
};

class CreateWalletGuidePage : public QWidget
{
    Q_OBJECT
public:
    CreateWalletGuidePage(WalletHost *host, NetworkData network, QWidget *parent = nullptr);
    QAbstractButton *understoodButton() const { return m_button; }

private:
    QPointer<WalletHost> m_host;
    NetworkData m_network;
    QAbstractButton *m_button;
};

class BackupMnemonicGuidePage : public QWidget
{
    Q_OBJECT
public:
    explicit BackupMnemonicGuidePage(BackupFlow flow, QWidget *parent = nullptr);

    bool allChecked() const { return m_checked[0] && m_checked[1] && m_checked[2]; }
    void toggle(int statement);
    AppButton *nextButton() const { return m_next; }
    QCoro::Task<void> onNextPressed();

private:
    void sync();

    BackupFlow m_flow;
    std::array<bool, 3> m_checked{false, false, false};
    std::array<QWidget *, 3> m_rows{};
    AppButton *m_next;
};

class BackupMnemonicPage : public QWidget
{
    Q_OBJECT
public:
    BackupMnemonicPage(QStringList words, BackupFlow flow, QWidget *parent = nullptr);

    const QStringList &words() const { return m_words; }
    bool revealed() const { return m_revealed; }
    void toggleRevealed();
    void copy();
    QWidget *verifyButton() const { return m_verify; }
    QWidget *laterButton() const { return m_later; }
    QCoro::Task<void> onBackupLaterPressed();
    void onVerifyPressed();

private:
    QStringList m_words;
    BackupFlow m_flow;
    bool m_revealed = false;
    QWidget *m_grid;
    QWidget *m_verify = nullptr;
    QWidget *m_later = nullptr;
};

namespace BackupTipDialog {
// True only for "Confirm Skip".
QCoro::Task<bool> show(QWidget *context);
} // namespace BackupTipDialog

namespace BackupSuccessDialog {
// Shows the dialog; "Complete" runs `onConfirm` (the dialog does not close itself).
void show(QWidget *context, std::function<void()> onConfirm);
} // namespace BackupSuccessDialog

} // namespace qv::wallet

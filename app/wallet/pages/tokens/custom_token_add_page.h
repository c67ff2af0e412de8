#pragma once

// Adds an ERC-20 token of the account's chain by its contract address. Every
// change of the address starts one lookup 500 ms after the last change: the
// chain-data service first, the contract's own symbol() and decimals() when
// the service does not know it (or says 0 decimals). Confirm is offered only
// when both were found; it lists the token and puts it on the home list.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QCoroTask>

#include <chrono>

class AppButton;
class QLineEdit;

namespace qv::wallet {

class WalletHost;

class CustomTokenAddPage : public QWidget
{
    Q_OBJECT
public:
    CustomTokenAddPage(WalletHost *host, AccountAddressData account, QWidget *parent = nullptr);

    QLineEdit *addressField() const { return m_address; }
    QLineEdit *symbolField() const { return m_symbol; }
    QLineEdit *decimalsField() const { return m_decimals; }
    AppButton *confirmButton() const { return m_confirm; }
    bool tokenInfoReady() const { return m_ready; }
    // Lookups started so far (tests).
    int lookups() const { return m_lookups; }
    bool lookupRunning() const { return m_running > 0; }

    // Clears the three fields (the clear button).
    void clearFields();
    // Reads the QR scanner and puts its text into the address field, with a lookup at once.
    QCoro::Task<void> scan();
    // The lookup of the address in the field.
    QCoro::Task<void> updateButtonState();
    QCoro::Task<void> onConfirmPressed();

    // Pause between the last change of the address and its lookup.
    std::chrono::milliseconds lookupDelay{500};

    // Pushes the page; true after a token was added or listed again.
    static QCoro::Task<bool> show(QWidget *context, AccountAddressData account);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setReady(bool ready);
    void placeFieldButtons();

    QPointer<WalletHost> m_host;
    AccountAddressData m_account;
    QLineEdit *m_address;
    QLineEdit *m_symbol;
    QLineEdit *m_decimals;
    AppButton *m_confirm;
    QWidget *m_clear = nullptr;
    QWidget *m_scan = nullptr;
    QTimer m_debounce;
    bool m_ready = false;
    int m_lookups = 0;
    int m_running = 0;
    int m_generation = 0;
};

} // namespace qv::wallet

#pragma once

// The transfer page: the network card, the recipient (with the own-wallet
// picker and the QR scanner), the amount (with the asset chip and "All"), the
// red hint, the fee block and Confirm. The state lives in its
// TransferController; a successful send returns to the wallet home.

#include "app/wallet/services/transfer/transfer_controller.h"

#include <QWidget>

class AppButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

class AppCard;

namespace qv::wallet {

class NetworkIconView;
class TransferFeeSection;
class WalletHost;

class TransferPage : public QWidget
{
    Q_OBJECT
public:
    TransferPage(TransferController::Deps deps, QList<AddressBalanceData> tokens, AddressBalanceData token,
                 QString toAddress = {}, QWidget *parent = nullptr);
    ~TransferPage() override;

    // What a page of `host`'s window works with.
    static TransferController::Deps depsFor(WalletHost *host);

    TransferController *controller() const { return m_controller; }
    // Starts the countdown and the loads (the route does it when the page is pushed).
    void open();

    // The actions of the page's controls.
    void selectNetworkFee();
    void selectCurrency();
    void selectWallet();
    void scanQrCode();
    void fillAll();
    void confirmTransfer();

private:
    // The constructor's steps, each adding its block to the page's body.
    void buildNetworkCard(QVBoxLayout &body);
    void buildRecipient(QVBoxLayout &body);
    void buildAmount(QVBoxLayout &body);
    void refresh();

    TransferController *m_controller;
    AppCard *m_networkCard;
    QLabel *m_networkName;
    QLabel *m_networkSymbol;
    QPlainTextEdit *m_recipient;
    QLabel *m_recipientHint;
    QLineEdit *m_amount;
    QLabel *m_chipSymbol;
    QWidget *m_chip;
    NetworkIconView *m_chipIcon = nullptr;
    QString m_chipToken;
    QLabel *m_balance;
    QLabel *m_amountRefusal;
    QLabel *m_hint;
    TransferFeeSection *m_fee;
    AppButton *m_confirm;
};

} // namespace qv::wallet

#pragma once

// The home of a web3 DApp window's wallet app. It starts the window's wallet
// (as a DApp container), then:
// - without a wallet: says so (needWallet) and offers the wallet's own home,
//   whose welcome page creates or imports one; once a wallet exists and that
//   flow has returned, the DApp opens;
// - with a wallet: opens the DApp's home URL in the wallet browser (ready);
// - on a failure (start, no home URL, no navigator, the browser refusing):
//   the failure's text (failed; final, Close only).
// Every phase has a Close button that closes the window.
//
// Main thread.

#include "app/wallet/storage/keys/wallet_result.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class AppButton;
class AppLabel;
class QStackedLayout;

namespace qv::wallet {

class WalletHost;

enum class Web3GatePhase { loading = 0, needWallet = 1, ready = 2, failed = 3 };

class DappWeb3Gate : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Closes the window (the Close button).
        std::function<void()> closeWindow;
    };

    DappWeb3Gate(WalletHost *host, QString dappName, QString homeUrl, Hooks hooks, QWidget *parent = nullptr);

    Web3GatePhase phase() const { return m_phase; }
    QString errorText() const { return m_error; }
    bool opened() const { return m_opened; }

    // Tests: the navigator wait's attempts and pause.
    int navigatorAttempts = 40;
    int attemptDelayMs = 50;

signals:
    void phaseChanged(qv::wallet::Web3GatePhase phase);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString titleText() const;
    QString subtitleText() const;
    QCoro::Task<void> prepare();
    void startOpening();
    QCoro::Task<void> openWalletBrowser();
    void onWalletCreatedChanged(bool created);
    void openWhenFlowReturned();
    void setPhase(Web3GatePhase phase, const QString &error = {});
    void render();

    QPointer<WalletHost> m_host;
    QString m_name;
    QString m_homeUrl;
    Hooks m_hooks;
    Web3GatePhase m_phase = Web3GatePhase::loading;
    QString m_error;
    bool m_opened = false;
    bool m_waitingForFlow = false;

    QWidget *m_spinner;
    QWidget *m_icon;
    AppLabel *m_title;
    AppLabel *m_subtitle;
    AppButton *m_walletHome;
    AppButton *m_close;
};

} // namespace qv::wallet

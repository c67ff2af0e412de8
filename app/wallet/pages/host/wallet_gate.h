#pragma once

// The home of the Assets tab's wallet app: it starts the wallet of the
// window (and registers the assets and home controllers), shows a spinner
// meanwhile, the failure with Retry when the start failed, and then the
// desktop dashboard while a wallet exists or the onboarding while none does,
// following the data service's wallet-created flag.

#include "app/wallet/storage/keys/wallet_result.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class QStackedLayout;
class QLabel;

namespace qv::wallet {

class WalletHost;

class WalletGate : public QWidget
{
    Q_OBJECT
public:
    enum class State { Loading, Failed, Onboarding, Dashboard };

    explicit WalletGate(WalletHost *host, QWidget *parent = nullptr);

    State state() const { return m_state; }
    QString errorText() const { return m_error; }
    // The page shown for a wallet / no wallet.
    QWidget *content() const { return m_content; }

    // Starts the preparation (again): the spinner, then the result.
    void retry();

    // Tests: the start in place of the window's wallet start.
    std::function<QCoro::Task<Status>()> prepareForTesting;

signals:
    void stateChanged(WalletGate::State state);

private:
    QCoro::Task<void> prepare();
    void showFailure(const QString &error);
    void showContent();
    void setState(State state);

    QPointer<WalletHost> m_host;
    State m_state = State::Loading;
    QString m_error;
    QStackedLayout *m_stack;
    QWidget *m_spinner;
    QWidget *m_failure;
    QLabel *m_errorLabel;
    QPointer<QWidget> m_content;
    bool m_following = false;
};

} // namespace qv::wallet

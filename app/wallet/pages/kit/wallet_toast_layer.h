#pragma once

// The wallet's floating toast over the nested wallet app: one dark rounded
// message near the bottom for its duration (2 s for DoToast); a new toast
// replaces the one showing. It never takes the mouse.

#include "app/wallet/services/utils/wallet_toaster.h"

#include <QTimer>
#include <QWidget>

namespace qv::wallet {

class WalletToastLayer : public QWidget, public WalletToaster
{
    Q_OBJECT
public:
    explicit WalletToastLayer(QWidget *parent);

    bool canShow() const override;
    Status showToast(const QString &message, std::chrono::milliseconds duration) override;

    const QString &text() const { return m_text; }
    bool isShowing() const { return isVisible(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QString m_text;
    QTimer m_timer;
};

} // namespace qv::wallet

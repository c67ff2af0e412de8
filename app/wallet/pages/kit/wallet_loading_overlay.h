#pragma once

// The wallet's loading overlay: one blocking layer over the nested wallet app
// with a spinner and, for the text style, the wallet string "loading". Runs
// are counted per style: overlapping or nested runs show one overlay, which
// goes when the last of them ends.

#include "app/wallet/services/dialogs/wallet_dialogs.h"

#include <QTimer>
#include <QWidget>

namespace qv::wallet {

class WalletLoadingOverlay : public QWidget, public LoadingDialog
{
    Q_OBJECT
public:
    explicit WalletLoadingOverlay(QWidget *parent);

    void show(Style style) override;
    void hide(Style style) override;

    // Active runs (both styles).
    int activeRuns() const { return m_text + m_indicator; }
    bool isShowing() const { return isVisible(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();

    int m_text = 0;
    int m_indicator = 0;
    qreal m_spin = 0;
    QTimer m_spinner;
};

} // namespace qv::wallet

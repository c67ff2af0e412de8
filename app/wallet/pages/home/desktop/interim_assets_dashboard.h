#pragma once

// The wallet's home in the Assets tab while a wallet exists, in its plain
// form: the current account, its total value and its balance rows, read from
// the assets controller and repainted when it changes.

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qv::wallet {

class MyAssetsController;
class WalletHost;

class InterimAssetsDashboard : public QWidget
{
    Q_OBJECT
public:
    explicit InterimAssetsDashboard(WalletHost *host, QWidget *parent = nullptr);

    // The rows as shown ("SYMBOL balance").
    QStringList rowTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<MyAssetsController> m_assets;
    QLabel *m_account;
    QLabel *m_total;
    QVBoxLayout *m_rows;
    QStringList m_rowTexts;
};

} // namespace qv::wallet

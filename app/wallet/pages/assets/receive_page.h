#pragma once

// The receiving address of the current account on one network: the network's
// name and coin, the address as a QR code with the network's icon in its
// centre, the address with a copy button, a foldable warning about matching
// the network, and "save and share": there is no share sheet here, so the
// address goes to the clipboard and the QR card is saved as a PNG file.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace qv::wallet {

class WalletHost;

class ReceivePage : public QWidget
{
    Q_OBJECT
public:
    ReceivePage(WalletHost *host, NetworkData network, AccountAddressData account, QWidget *parent = nullptr);

    bool expanded() const { return m_expanded; }
    void toggleMore();
    // Puts the address on the clipboard, then the toast "address_copied".
    void copyAddress();
    // Copies the address and saves the QR card as a PNG (savePng).
    void shareAddress();
    // The QR card as shown: the code with the network icon in its centre.
    QImage qrImage(qreal scale = 2.0) const;

    // Where the PNG goes; the default asks for a file name and writes it.
    std::function<void(const QImage &image, const QString &suggestedName)> savePng;

    QAbstractButton *barCopyButton() const { return m_barCopy; }
    QAbstractButton *cardCopyButton() const { return m_cardCopy; }
    QPushButton *moreButton() const { return m_more; }
    QLabel *warning() const { return m_warning; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildNetworkCard();
    QWidget *buildAddressCard();

    QPointer<WalletHost> m_host;
    NetworkData m_network;
    AccountAddressData m_account;
    bool m_expanded = false;
    QWidget *m_qrBox = nullptr;
    QAbstractButton *m_barCopy = nullptr;
    QAbstractButton *m_cardCopy = nullptr;
    QPushButton *m_more = nullptr;
    QLabel *m_moreLabel = nullptr;
    QLabel *m_warning = nullptr;
};

} // namespace qv::wallet

#pragma once

// EVM networks of the user's own: the form both screens share, the page that
// adds, edits or deletes one, and the sheet that accepts a network a web page
// proposes.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class QLabel;
class QLineEdit;

namespace qv::wallet {

class WalletHost;

struct NetworkFormData
{
    QString networkName;
    QString rpcUrl;
    QString chainId;
    QString coinSymbol;
    QString explorerUrl;
    bool operator==(const NetworkFormData &) const = default;
};

class CustomNetworkForm : public QWidget
{
    Q_OBJECT
public:
    CustomNetworkForm(NetworkFormData initial, bool readOnly, bool chainIdLocked, QWidget *parent = nullptr);

    // The five texts, trimmed.
    NetworkFormData data() const;
    QLineEdit *field(int index) const { return m_fields.at(index); }

signals:
    void changed(const NetworkFormData &data);

private:
    QList<QLineEdit *> m_fields;
};

// The chain id as the page compares it: "0x" hex written in decimal ("null"
// when the rest is no hex number), anything else as entered.
[[nodiscard]] QString cleanHexChainId(const QString &chainId);
// The first explorer URL of a network's explorer list ("" when none).
[[nodiscard]] QString firstExplorerUrl(const std::optional<QString> &browserUrl);
// An explorer address the wallet can open later: http or https with a host.
[[nodiscard]] bool isExplorerUrl(const QString &text);
// The explorer list written for `urls` ([{"url": ...}, ...]).
[[nodiscard]] QString explorerJson(const QStringList &urls);

class EvmCustomNetworkPage : public QWidget
{
    Q_OBJECT
public:
    EvmCustomNetworkPage(WalletHost *host, std::optional<NetworkData> info, bool isEdit, QWidget *parent = nullptr);

    // True when the page closed after a successful save or delete.
    static QCoro::Task<bool> show(QWidget *context, WalletHost *host, std::optional<NetworkData> info = std::nullopt,
                                  bool isEdit = false);

    CustomNetworkForm *form() const { return m_form; }
    bool canSave() const;
    // A network of that chain id (page rule) is stored already.
    bool isFind(const QString &chainId) const;
    QCoro::Task<bool> save();
    QCoro::Task<bool> remove();

private:
    QPointer<WalletHost> m_host;
    std::optional<NetworkData> m_info;
    bool m_isEdit;
    NetworkFormData m_data;
    CustomNetworkForm *m_form;
    QLabel *m_explorerError;
    QWidget *m_save;
};

// A network a web page proposes (wallet_addEthereumChain).
struct AddChainProposal
{
    QString chainId; // as the page sent it
    QStringList rpcUrls;
    QString chainName;
    QString symbol;
    QStringList blockExplorerUrls;
    // The page that asks.
    QString pageTitle;
    QString pageUrl;
    QImage favicon;
};

class EvmCustomNetworkDialog : public QWidget
{
    Q_OBJECT
public:
    EvmCustomNetworkDialog(WalletHost *host, AddChainProposal proposal, QWidget *parent = nullptr);

    // True when the network was added.
    static QCoro::Task<bool> show(QWidget *context, WalletHost *host, AddChainProposal proposal);

    bool autoSwitch() const { return m_autoSwitch; }
    void toggleAutoSwitch();
    bool requiredFilled() const;
    QCoro::Task<bool> confirm();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<WalletHost> m_host;
    AddChainProposal m_proposal;
    bool m_autoSwitch = true;
    QWidget *m_switchIcon;
};

} // namespace qv::wallet

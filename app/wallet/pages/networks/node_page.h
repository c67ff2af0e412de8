#pragma once

// The RPC nodes of one network: the backend's nodes and the user's own, each
// with a speed test, switching the network's node, adding a custom node
// (checked against the node's chain id) and deleting one. NodeManagerPage
// lists every network to pick another.

#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/network/chain_data_records.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class AppButton;
class QLineEdit;
class QVBoxLayout;

namespace qv::wallet {

class WalletHost;

struct EnhancedRpcInfo
{
    RpcInfo rpc;
    std::optional<NodeSpeedResult> speed; // none while the test runs
    bool selected = false;
};

class NodePage : public QWidget
{
    Q_OBJECT
public:
    enum class Speed { Pending, Error, Fast, Medium, Slow };
    [[nodiscard]] static Speed speedOf(const std::optional<NodeSpeedResult> &result);
    // The server nodes stored with a network ("[]" when absent; an unreadable
    // text gives none).
    [[nodiscard]] static QList<RpcInfo> parseServerRpcs(const std::optional<QString> &serverRpcs);

    NodePage(WalletHost *host, QString chainId, QString chainType, QWidget *parent = nullptr);
    ~NodePage() override;

    static void show(QWidget *context, WalletHost *host, const QString &chainId, const QString &chainType);

    const QList<EnhancedRpcInfo> &serverNodes() const { return m_server; }
    const QList<EnhancedRpcInfo> &customNodes() const { return m_custom; }
    const QString &chainId() const { return m_chainId; }
    // True once every speed test of the latest load answered.
    bool speedsDone() const;

    // Reloads the nodes (optionally of another network) and restarts the tests.
    void loadData(const QString &chainId = {}, const QString &chainType = {});
    QCoro::Task<void> selectNode(bool custom, int row);
    QCoro::Task<void> deleteNode(int row);
    // The add-node check; true when the node was stored.
    QCoro::Task<bool> addNode(QString name, QString url);
    QCoro::Task<void> openAddNode();
    QCoro::Task<void> openMore();

    // Limits (10 s speed test, 3 s chain-id question), scalable by tests.
    std::chrono::milliseconds speedTimeout{10000};
    std::chrono::milliseconds chainIdTimeout{3000};
    // The pause before the overlay goes after a switch (300 ms) or an add/delete (200 ms).
    std::chrono::milliseconds switchSettle{300};
    std::chrono::milliseconds editSettle{200};

private:
    void rebuild();
    void testSpeeds();
    QCoro::Task<void> testOne(quint64 generation, bool custom, int row, QString uri);
    void hideOverlayLater(std::chrono::milliseconds delay);

    QPointer<WalletHost> m_host;
    QString m_chainId;
    QString m_chainType;
    QList<EnhancedRpcInfo> m_server;
    QList<EnhancedRpcInfo> m_custom;
    quint64 m_generation = 0;
    QTimer m_spin; // repaints the spinners while tests run
    QWidget *m_serverCard;
    QVBoxLayout *m_serverBox;
    QWidget *m_customTitle;
    QWidget *m_customCard;
    QVBoxLayout *m_customBox;
};

class NodeManagerPage : public QWidget
{
    Q_OBJECT
public:
    explicit NodeManagerPage(WalletHost *host, QWidget *parent = nullptr);
    const QList<NetworkData> &networks() const { return m_networks; }
    void pick(int row);
    // The picked network's {chain id, chain type}, or none on back.
    static QCoro::Task<std::optional<QStringList>> show(QWidget *context, WalletHost *host);

private:
    QList<NetworkData> m_networks;
};

class AddNodeDialog : public QWidget
{
    Q_OBJECT
public:
    using OnConfirm = std::function<QCoro::Task<bool>(QString name, QString url)>;

    explicit AddNodeDialog(OnConfirm onConfirm, QWidget *parent = nullptr);
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *urlField() const { return m_url; }
    bool hasDisabled() const;
    QCoro::Task<void> confirm();
    static QCoro::Task<void> show(QWidget *context, OnConfirm onConfirm);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OnConfirm m_onConfirm;
    QLineEdit *m_name;
    QLineEdit *m_url;
    AppButton *m_confirm;
};

} // namespace qv::wallet

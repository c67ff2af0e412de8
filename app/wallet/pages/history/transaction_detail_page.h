#pragma once

// One stored transaction: the direction mark, the signed amount and the
// status, the labelled rows (network, sender, receiver, fee, hash, block,
// time, remark) with copy buttons and risk labels, and "View explorer" when
// the chain has an explorer. It only reads the row.

#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/blockchain_type.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace qv::wallet {

class WalletBrowser;
class CopyHandler;
class DoToast;
class WalletKit;
class ConfigService;

// A small coloured label of the stored risk verdict of one of `addresses`, or null.
QWidget *riskLabelFor(ConfigService *config, const QStringList &addresses, QWidget *parent);

// The circular direction mark (light grey circle, dark icon of half its size).
class TransactionTypeMark : public QWidget
{
    Q_OBJECT
public:
    TransactionTypeMark(TransactionUIType type, int size, QWidget *parent = nullptr);
    static QString iconOf(TransactionUIType type);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TransactionUIType m_type;
    int m_size;
};

class TransactionDetailPage : public QWidget
{
    Q_OBJECT
public:
    struct Deps
    {
        WalletKit *kit = nullptr;        // string table (may be null)
        DoToast *toast = nullptr;        // where its notices show (may be null)
        CopyHandler *copy = nullptr;     // copies with the "copied" toast (may be null)
        ConfigService *config = nullptr; // risk labels (may be null)
        std::function<WalletBrowser *()> browser;
        QString account;                 // the current account's address
    };

    TransactionDetailPage(Deps deps, Transaction transaction, TransactionUIType type,
                          std::optional<NetworkData> network, QWidget *parent = nullptr);

    // The explorer's page of the hash, or empty without an explorer.
    QString explorerUrl() const;
    void openExplorer();

private:
    void buildHeader(QVBoxLayout &body, TransactionUIType type);
    void buildRows(QVBoxLayout &body);
    QWidget *buildExplorer();

    Deps m_deps;
    Transaction m_transaction;
    std::optional<NetworkData> m_network;
};

} // namespace qv::wallet

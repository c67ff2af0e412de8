#pragma once

// Which tokens of the account's chain are on the wallet home: the chain's
// listed tokens in two sections (popular from the chain-data service, custom
// ones the user added), each with an add or remove button; custom rows slide
// open a delete action that hides the token; "custom token" adds one by its
// contract. The list is read again after every change.

#include "app/wallet/storage/db/wallet_rows.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

class QAbstractButton;
class QVBoxLayout;

namespace qv::wallet {

class SearchField;
class WalletHost;

// One token row: icon, symbol over name, and the trailing button; custom rows
// slide left to show "删除" (0.26 of the width, white on #FF3B30).
class ItemToken : public QWidget
{
    Q_OBJECT
public:
    ItemToken(TokenData token, bool enableDelete, QWidget *trailing, std::function<void()> onDelete,
              QWidget *parent = nullptr);
    bool revealed() const { return m_revealed; }
    void setRevealed(bool revealed);
    QAbstractButton *deleteButton() const { return m_delete; }
    const TokenData &token() const { return m_token; }
    QSize sizeHint() const override { return {375, 72}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    TokenData m_token;
    bool m_enableDelete;
    QWidget *m_card;
    QAbstractButton *m_delete = nullptr;
    bool m_revealed = false;
    int m_pressX = -1;
};

class TokenManagerPage : public QWidget
{
    Q_OBJECT
public:
    TokenManagerPage(WalletHost *host, AccountAddressData account, QWidget *parent = nullptr);

    const QList<FindTokenByChainAndBalanceResult> &allTokens() const { return m_all; }
    const QList<FindTokenByChainAndBalanceResult> &popularTokens() const { return m_popular; }
    const QList<FindTokenByChainAndBalanceResult> &customTokens() const { return m_custom; }
    SearchField *searchField() const { return m_search; }
    bool customTitleShown() const;
    QList<ItemToken *> rows() const;

    // Reads the chain's tokens now, and again after the chain's catalogue is refreshed.
    QCoro::Task<void> loadData();
    // The row button: off the home list when on it, else onto it.
    QCoro::Task<void> onItemTap(FindTokenByChainAndBalanceResult row);
    // Hides a custom token after a confirmation.
    QCoro::Task<void> del(TokenData token);

    // Completes when the page is closed; nothing without the account's network.
    static QCoro::Task<void> show(QWidget *context, AccountAddressData account);

private:
    void applyQuery();
    void rebuild();
    void setResult(QList<FindTokenByChainAndBalanceResult> rows);
    std::optional<QList<FindTokenByChainAndBalanceResult>> query();
    void toastOnce(const QString &text);

    QPointer<WalletHost> m_host;
    AccountAddressData m_account;
    SearchField *m_search;
    QVBoxLayout *m_list;
    QWidget *m_customTitle = nullptr;
    QList<FindTokenByChainAndBalanceResult> m_all;
    QList<FindTokenByChainAndBalanceResult> m_popular;
    QList<FindTokenByChainAndBalanceResult> m_custom;
};

} // namespace qv::wallet

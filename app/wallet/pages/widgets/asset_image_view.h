#pragma once

// Wallet asset pictures as widgets, and the token icon of balance rows:
// the built-in picture of a well-known chain coin or token, else the
// network icon view of the wallet screens with the token's stored logo.

#include "app/wallet/services/assets/wallet_assets.h"

#include <QVariant>
#include <QWidget>

#include <functional>

namespace qv::wallet {


// One asset at a fixed square size (AssetGenImage's image widget).
class AssetImageView : public QWidget
{
    Q_OBJECT
public:
    AssetImageView(AssetGenImage asset, int size, QColor color, QWidget *parent = nullptr);

    const AssetGenImage &asset() const { return m_asset; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AssetGenImage m_asset;
    int m_size;
    QColor m_color;
};

// What the wallet screens' network icon view is given.
struct NetworkIconRequest
{
    int size = 0;
    QString logoUrl; // empty when the token is not stored
    QString chainType;
    QString chainId;
    QString tokenAddress;
    QVariant fallback; // the caller's value, passed through
};
// Makes the wallet screens' network icon view (a logo from an address with a fallback).
using NetworkIconViewFactory = std::function<QWidget *(const NetworkIconRequest &, QWidget *parent)>;

// The stored coin logo of a chain's token (AccountBook::token); empty: none.
using TokenLogoLookup = std::function<QString(const QString &chainType, const QString &chainid,
                                              const QString &tokenAddress)>;

// The built-in picture at `size` when there is one; else the network icon
// view for the stored token's coin logo (`logoOf` may be unset: no logo).
// Without a factory, an empty square of `size`.
[[nodiscard]] QWidget *buildAddressBalanceTokenIcon(const TokenLogoLookup &logoOf,
                                                    const NetworkIconViewFactory &networkIcon,
                                                    const QString &chainType, const QString &chainid,
                                                    const QString &tokenAddress, const QVariant &fallback, int size,
                                                    QWidget *parent = nullptr);

} // namespace qv::wallet

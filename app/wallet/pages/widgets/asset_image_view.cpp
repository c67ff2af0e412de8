/*
 * Draws a wallet asset picture as a square widget and picks the icon for a balance row's token. A
 * built-in picture wins over a stored logo; the logo is looked up just before the network icon
 * view is made.
 */
#include "app/wallet/pages/widgets/asset_image_view.h"

#include "app/ui/mobile_tones.h"

#include <QPainter>

namespace qv::wallet {

AssetImageView::AssetImageView(AssetGenImage asset, int size, QColor color, QWidget *parent)
    : QWidget(parent), m_asset(std::move(asset)), m_size(size), m_color(std::move(color))
{
    setFixedSize(size, size);
}

void AssetImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The pixmap is requested at each paint with the current pixel ratio, so it follows a move to
    // a screen of another scale.
    p.drawPixmap(0, 0, m_asset.pixmap(m_size, m_color, devicePixelRatioF()));
}

QWidget *buildAddressBalanceTokenIcon(const TokenLogoLookup &logoOf, const NetworkIconViewFactory &networkIcon,
                                      const QString &chainType, const QString &chainid, const QString &tokenAddress,
                                      const QVariant &fallback, int size, QWidget *parent)
{
    if (const std::optional<QString> builtIn = getAssetTokenIcon(chainType, chainid, tokenAddress))
        return new AssetImageView(AssetGenImage{*builtIn}, size, getAppColors().primary, parent);
    if (!networkIcon) {
        auto *empty = new QWidget(parent);
        empty->setFixedSize(size, size);
        return empty;
    }
    // Calling an unset std::function would throw, so a missing lookup becomes an empty logo.
    const QString logo = logoOf ? logoOf(chainType, chainid, tokenAddress) : QString();
    return networkIcon(NetworkIconRequest{size, logo, chainType, chainid, tokenAddress, fallback}, parent);
}

} // namespace qv::wallet

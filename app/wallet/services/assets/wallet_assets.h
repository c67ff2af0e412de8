#pragma once

// The wallet's image assets by their bundle paths ("assets/icons/chain/usdt.png"),
// and the built-in icons of well-known chain coins and tokens.
//
// The pictures are not shipped as PNG files of our own: chain and token
// icons come from the cryptocurrency-icons package that scripts/setup
// fetches (compiled in as resources under ":/wallet/<path>"); every other
// asset is drawn from the Material icon font by the name in its table.
//
// Main thread (fonts and pixmaps).

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv::wallet {

struct AssetGenImage
{
    QString path;

    // The compiled-in picture of this asset (":/wallet/" + path) when the
    // build has one, else empty.
    QString bundledResource() const;
    // The Material icon drawn for this asset when no picture is bundled;
    // empty for pictures that are not icons (backgrounds, banners).
    QString materialIcon() const;
    // The asset as a square picture of `size` logical pixels: the bundled
    // picture scaled, else the Material icon in `color`, else a soft fill
    // of `color`.
    QPixmap pixmap(int size, const QColor &color, qreal devicePixelRatio = 1.0) const;
};

namespace WalletAssets {
// The 74 asset paths of the catalogue, folder by folder.
const QStringList &paths();
// The chain and token assets filled from the icon package.
const QStringList &bundledPaths();
} // namespace WalletAssets

// The Material icon font at `pixelSize` (icons are drawn by name, a ligature).
[[nodiscard]] QFont walletIconFont(int pixelSize);

// The built-in icon of a chain coin ("native") or a known token, or none.
// Token keys compare exactly: chain type, chain id and address as given.
[[nodiscard]] std::optional<QString> getAssetTokenIcon(const QString &chainType, const QString &chainid,
                                                       const QString &tokenAddress);

} // namespace qv::wallet

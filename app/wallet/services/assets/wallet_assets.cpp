/*
 * Turns an asset path into a pixmap of a wanted size. A picture in the application's resources
 * comes first, then a glyph of the icon font, and last a soft square in the given colour, so a
 * path without either still draws something. The path lists and lookup tables are built on first
 * use and kept for the life of the program, which is why references to them can be handed out.
 * Known tokens are mapped to paths of the same kind, ready for the same drawing.
 */
#include "app/wallet/services/assets/wallet_assets.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>

namespace qv::wallet {

namespace {

// Material icon names of the assets drawn from the icon font.
const QHash<QString, QString> &materialTable()
{
    // Keys are whole paths and must match those in paths() letter by letter, odd spellings such as
    // "eyse_off" included. Several paths may share an icon: "arrow_back" and "arrow_back_disable"
    // draw the same glyph, so only the colour the caller passes can tell them apart. A path
    // without a row gets the soft fill in pixmap().
    static const QHash<QString, QString> table{
        {QStringLiteral("assets/icons/arrow_orange.png"), QStringLiteral("arrow_forward")},
        {QStringLiteral("assets/icons/arrow_right.png"), QStringLiteral("chevron_right")},
        {QStringLiteral("assets/icons/close.png"), QStringLiteral("close")},
        {QStringLiteral("assets/icons/copy.png"), QStringLiteral("content_copy")},
        {QStringLiteral("assets/icons/eyes_on.png"), QStringLiteral("visibility")},
        {QStringLiteral("assets/icons/eyse_off.png"), QStringLiteral("visibility_off")},
        {QStringLiteral("assets/icons/forbid_icon.png"), QStringLiteral("block")},
        {QStringLiteral("assets/icons/item_token_add.png"), QStringLiteral("add_circle")},
        {QStringLiteral("assets/icons/item_token_del.png"), QStringLiteral("remove_circle")},
        {QStringLiteral("assets/icons/network_add.png"), QStringLiteral("add_circle_outline")},
        {QStringLiteral("assets/icons/prompt_icon.png"), QStringLiteral("warning")},
        {QStringLiteral("assets/icons/search.png"), QStringLiteral("search")},
        {QStringLiteral("assets/icons/select.png"), QStringLiteral("check_circle")},
        {QStringLiteral("assets/icons/selected.png"), QStringLiteral("radio_button_checked")},
        {QStringLiteral("assets/icons/selected_exist.png"), QStringLiteral("check_circle_outline")},
        {QStringLiteral("assets/icons/unselected.png"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("assets/icons/browser/arrow_back.png"), QStringLiteral("arrow_back_ios")},
        {QStringLiteral("assets/icons/browser/arrow_back_disable.png"), QStringLiteral("arrow_back_ios")},
        {QStringLiteral("assets/icons/browser/arrow_right.png"), QStringLiteral("arrow_forward_ios")},
        {QStringLiteral("assets/icons/browser/arrow_right_disable.png"), QStringLiteral("arrow_forward_ios")},
        {QStringLiteral("assets/icons/browser/close.png"), QStringLiteral("close")},
        {QStringLiteral("assets/icons/browser/close_tab.png"), QStringLiteral("cancel")},
        {QStringLiteral("assets/icons/browser/dapp_logo.png"), QStringLiteral("apps")},
        {QStringLiteral("assets/icons/browser/dapps_empty.png"), QStringLiteral("inbox")},
        {QStringLiteral("assets/icons/browser/hide.png"), QStringLiteral("expand_more")},
        {QStringLiteral("assets/icons/browser/pop_copy.png"), QStringLiteral("content_copy")},
        {QStringLiteral("assets/icons/browser/pop_favorite.png"), QStringLiteral("star_border")},
        {QStringLiteral("assets/icons/browser/pop_quick.png"), QStringLiteral("flash_on")},
        {QStringLiteral("assets/icons/browser/pop_refresh.png"), QStringLiteral("refresh")},
        {QStringLiteral("assets/icons/browser/pop_share.png"), QStringLiteral("share")},
        {QStringLiteral("assets/icons/browser/pop_system_browser_open.png"), QStringLiteral("open_in_browser")},
        {QStringLiteral("assets/icons/browser/refresh.png"), QStringLiteral("refresh")},
        {QStringLiteral("assets/icons/browser/tabview_add.png"), QStringLiteral("add_box")},
        // Chain and token icons come from the icon package; these draw when it is missing.
        {QStringLiteral("assets/icons/chain/bsc.png"), QStringLiteral("toll")},
        {QStringLiteral("assets/icons/chain/eth.png"), QStringLiteral("toll")},
        {QStringLiteral("assets/icons/chain/unknown_chain.png"), QStringLiteral("help_outline")},
        {QStringLiteral("assets/icons/chain/usdc.png"), QStringLiteral("monetization_on")},
        {QStringLiteral("assets/icons/chain/usdt.png"), QStringLiteral("monetization_on")},
        {QStringLiteral("assets/icons/home/add_chain.png"), QStringLiteral("playlist_add")},
        {QStringLiteral("assets/icons/home/add_token.png"), QStringLiteral("add_circle_outline")},
        {QStringLiteral("assets/icons/home/wallet_list.png"), QStringLiteral("account_balance_wallet")},
        {QStringLiteral("assets/icons/wallet/add.png"), QStringLiteral("add")},
        {QStringLiteral("assets/icons/wallet/batch.png"), QStringLiteral("library_add")},
        {QStringLiteral("assets/icons/wallet/copy.png"), QStringLiteral("content_copy")},
        {QStringLiteral("assets/icons/wallet/import.png"), QStringLiteral("file_download")},
        {QStringLiteral("assets/icons/wallet/transfer_scan.png"), QStringLiteral("crop_free")},
        {QStringLiteral("assets/images/icon_more.png"), QStringLiteral("more_horiz")},
        {QStringLiteral("assets/images/icon_scan.png"), QStringLiteral("crop_free")},
        {QStringLiteral("assets/images/icon_search.png"), QStringLiteral("search")},
        {QStringLiteral("assets/images/icon_visible.png"), QStringLiteral("visibility")},
        {QStringLiteral("assets/images/icon_visible_off.png"), QStringLiteral("visibility_off")},
        {QStringLiteral("assets/images/wallet_sync_head.png"), QStringLiteral("sync")},
        {QStringLiteral("assets/images/home/history.png"), QStringLiteral("history")},
        {QStringLiteral("assets/images/home/icon_activity.png"), QStringLiteral("event")},
        {QStringLiteral("assets/images/home/icon_activity_selected.png"), QStringLiteral("event")},
        {QStringLiteral("assets/images/home/icon_create.png"), QStringLiteral("add_circle")},
        {QStringLiteral("assets/images/home/icon_discovery.png"), QStringLiteral("explore")},
        {QStringLiteral("assets/images/home/icon_discovery_selected.png"), QStringLiteral("explore")},
        {QStringLiteral("assets/images/home/icon_home.png"), QStringLiteral("home")},
        {QStringLiteral("assets/images/home/icon_home_selected.png"), QStringLiteral("home")},
        {QStringLiteral("assets/images/home/icon_import_wallet.png"), QStringLiteral("file_download")},
        {QStringLiteral("assets/images/home/icon_profile.png"), QStringLiteral("person_outline")},
        {QStringLiteral("assets/images/home/icon_profile_selected.png"), QStringLiteral("person")},
        {QStringLiteral("assets/images/home/points.png"), QStringLiteral("stars")},
        {QStringLiteral("assets/images/home/points_selected.png"), QStringLiteral("stars")},
        {QStringLiteral("assets/images/home/receive.png"), QStringLiteral("call_received")},
        {QStringLiteral("assets/images/home/send.png"), QStringLiteral("call_made")},
        {QStringLiteral("assets/images/home/swap.png"), QStringLiteral("swap_horiz")},
        {QStringLiteral("assets/images/system/icon_fee_fast.png"), QStringLiteral("flash_on")},
        {QStringLiteral("assets/images/system/icon_fee_slow.png"), QStringLiteral("hourglass_empty")},
        {QStringLiteral("assets/images/system/icon_fee_standard.png"), QStringLiteral("timer")},
        {QStringLiteral("assets/images/system/icon_warning.png"), QStringLiteral("warning")},
        // Pictures, not icons: home_background, top_main_banner (a soft fill).
    };
    return table;
}

QString iconFontFamily()
{
    // The font is registered once, on the first call, and needs the GUI application to exist by
    // then. A failed load gives a negative id; the family name is then the font's usual one, which
    // works if the system has it installed. The list is checked before first(), which must not be
    // called on an empty one.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

} // namespace

const QStringList &WalletAssets::paths()
{
    // Put together once from folder, bare name and ".png": "assets/icons/chain/" and "eth" give
    // "assets/icons/chain/eth.png". The order is that of the folders below, then of the names in
    // each. To draw as an icon, a name added here also needs a row in materialTable();
    // "home_background" and "top_main_banner" have none on purpose, being pictures.
    static const QStringList all = [] {
        const QList<QPair<QString, QStringList>> folders{
            {QStringLiteral("assets/icons/"),
             {"arrow_orange", "arrow_right", "close", "copy", "eyes_on", "eyse_off", "forbid_icon", "item_token_add",
              "item_token_del", "network_add", "prompt_icon", "search", "select", "selected", "selected_exist",
              "unselected"}},
            {QStringLiteral("assets/icons/browser/"),
             {"arrow_back", "arrow_back_disable", "arrow_right", "arrow_right_disable", "close", "close_tab",
              "dapp_logo", "dapps_empty", "hide", "pop_copy", "pop_favorite", "pop_quick", "pop_refresh", "pop_share",
              "pop_system_browser_open", "refresh", "tabview_add"}},
            {QStringLiteral("assets/icons/chain/"), {"bsc", "eth", "unknown_chain", "usdc", "usdt"}},
            {QStringLiteral("assets/icons/home/"), {"add_chain", "add_token", "wallet_list"}},
            {QStringLiteral("assets/icons/wallet/"), {"add", "batch", "copy", "import", "transfer_scan"}},
            {QStringLiteral("assets/images/"),
             {"home_background", "icon_more", "icon_scan", "icon_search", "icon_visible", "icon_visible_off",
              "wallet_sync_head"}},
            {QStringLiteral("assets/images/home/"),
             {"history", "icon_activity", "icon_activity_selected", "icon_create", "icon_discovery",
              "icon_discovery_selected", "icon_home", "icon_home_selected", "icon_import_wallet", "icon_profile",
              "icon_profile_selected", "points", "points_selected", "receive", "send", "swap", "top_main_banner"}},
            {QStringLiteral("assets/images/system/"),
             {"icon_fee_fast", "icon_fee_slow", "icon_fee_standard", "icon_warning"}},
        };
        QStringList out;
        for (const auto &[folder, names] : folders) {
            for (const QString &name : names)
                out.append(folder + name + QStringLiteral(".png"));
        }
        return out;
    }();
    return all;
}

const QStringList &WalletAssets::bundledPaths()
{
    // Only a list: bundledResource() does not consult it but looks for the resource itself. Each
    // of these paths also has a row in materialTable(), which steps in when its picture is not
    // there.
    static const QStringList paths{
        QStringLiteral("assets/icons/chain/bsc.png"),  QStringLiteral("assets/icons/chain/eth.png"),
        QStringLiteral("assets/icons/chain/unknown_chain.png"), QStringLiteral("assets/icons/chain/usdc.png"),
        QStringLiteral("assets/icons/chain/usdt.png"),
    };
    return paths;
}

QString AssetGenImage::bundledResource() const
{
    // The whole asset path is kept under the prefix, as in ":/wallet/assets/icons/chain/eth.png".
    // An empty result tells pixmap() to draw the asset instead.
    const QString resource = QStringLiteral(":/wallet/") + path;
    return QFile::exists(resource) ? resource : QString();
}

QString AssetGenImage::materialIcon() const
{
    // Empty for a path without a row, which pixmap() takes as the sign to use the soft fill.
    return materialTable().value(path);
}

QPixmap AssetGenImage::pixmap(int size, const QColor &color, qreal devicePixelRatio) const
{
    // The side in device pixels: a size of 24 at a ratio of 1.5 gives 36. At least 1, because a
    // pixmap of size 0 is null and cannot be painted on.
    const int side = std::max(1, qRound(size * devicePixelRatio));
    if (const QString resource = bundledResource(); !resource.isEmpty()) {
        QPixmap picture(resource);
        // A resource that exists but cannot be decoded loads as a null pixmap; control then falls
        // through to the drawn icon.
        if (!picture.isNull()) {
            // The proportions are kept, so the result may be smaller than the square: 100 by 50
            // with a side of 40 becomes 40 by 20. The colour argument has no effect on a bundled
            // picture.
            picture = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // With the ratio set, 36 device pixels at 1.5 are shown as 24 logical ones.
            picture.setDevicePixelRatio(devicePixelRatio);
            return picture;
        }
    }
    QPixmap out(side, side);
    // A new pixmap's content is undefined until filled, and the glyph leaves most of the square
    // uncovered.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (const QString name = materialIcon(); !name.isEmpty()) {
        // The font is as high as the square in device pixels. This works because the pixmap's
        // ratio is still 1 here; set before painting, a ratio of 1.5 would enlarge the 36-pixel
        // glyph to 54 and push it out of the square.
        p.setFont(walletIconFont(side));
        p.setPen(color);
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, name); // the font's ligature
    } else {
        QColor soft = color;
        // Replaces the alpha of the given colour and does not multiply it, so a half-transparent
        // colour gives the same tint as an opaque one.
        soft.setAlphaF(0.12f);
        p.fillRect(out.rect(), soft);
    }
    // Painting has to be finished before the pixmap is changed and returned, as the painter would
    // otherwise still be active on it.
    p.end();
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

QFont walletIconFont(int pixelSize)
{
    QFont font(iconFontFamily());
    // Qt rejects pixel sizes of 0 or less, so the smallest is 1.
    font.setPixelSize(std::max(1, pixelSize));
    // Keeps Qt from filling in characters from other fonts when this one lacks them.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

std::optional<QString> getAssetTokenIcon(const QString &chainType, const QString &chainid,
                                         const QString &tokenAddress)
{
    // A chain's own coin has no contract address, so it is told by chain type and id alone and
    // never reaches the token table. On chains other than the two below the result is empty, and
    // the caller has to choose what to show.
    if (tokenAddress == u"native") {
        if (chainType == u"evm" && chainid == u"56")
            return QStringLiteral("assets/icons/chain/bsc.png");
        if (chainType == u"evm" && chainid == u"1")
            return QStringLiteral("assets/icons/chain/eth.png");
        return std::nullopt;
    }
    // The key is chain type, chain id and token address joined without a separator: "evm", "56"
    // and an address starting "0x" give "evm560x…". Letter case counts, so an address has to be
    // spelled exactly as it is here to be found.
    static const QHash<QString, QString> tokens{
        {QStringLiteral("evm560x55d398326f99059fF775485246999027B3197955"), QStringLiteral("assets/icons/chain/usdt.png")},
        {QStringLiteral("evm560x8AC76a51cc950d9822D68b83fE1Ad97B32Cd580d"), QStringLiteral("assets/icons/chain/usdc.png")},
    };
    // The key is built in the same order as the table's. A token that is not listed gives an empty
    // result, not an empty path.
    const auto it = tokens.constFind(chainType + chainid + tokenAddress);
    if (it == tokens.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace qv::wallet

#pragma once

// One of the two fixed colour sets of the program (light and dark): named
// colours as 0xAARRGGBB (QRgb) and the corner radii in logical pixels.

#include <QtGlobal>
#include <QRgb>

struct AppPalette
{
    enum class Brightness { Light, Dark };

    Brightness brightness;
    QRgb accentGreen; // moments actions and notices
    QRgb accent; // accent blue; seed of the colour scheme
    QRgb accentBright; // selected choices and tiles, navigation entries
    QRgb chatBubbleOut; // own message bubble
    QRgb chatBubbleIn; // peer message bubble
    QRgb chatBg; // chat background, app bars
    QRgb chatDivider; // chat dividers
    QRgb textPrimary; // main text
    QRgb textSecondary; // secondary text
    QRgb textPreview; // previews, hints
    QRgb listBg; // list panes; colour-scheme surface
    QRgb listSep; // list separators; divider colour
    QRgb pageGray; // page background
    QRgb navRailBg; // navigation rail
    QRgb navRailItemHover; // rail entry under the pointer
    QRgb navRailItemSelected; // selected rail entry
    QRgb navRailIcon; // rail icon
    QRgb navRailIconActive; // selected rail icon
    QRgb navRailIconHover; // rail icon under the pointer
    QRgb listRowHover; // list row under the pointer
    QRgb listRowSelected; // selected list row
    QRgb warnBannerBg; // warning banner
    QRgb warnBannerText; // warning banner text
    QRgb sysTipBg; // system notice capsule in the chat
    QRgb sysTipText; // system notice text
    QRgb placeholderBlue; // media placeholders
    QRgb momentBg; // moments pages
    QRgb momentLink; // names and links in moments
    QRgb momentDivider; // moments dividers
    QRgb momentActionBg; // moments like/comment area
    QRgb pinnedTileBg; // pinned conversation row
    QRgb listRowSep; // row separators
    QRgb searchFieldBg; // search fields
    QRgb dangerBg; // destructive action background
    QRgb cardBorder; // card and popup borders
    QRgb chatHeaderBg; // chat header
    QRgb dialogCardBg; // cards inside dialogs
    QRgb composerBg; // message composer
    QRgb skeleton; // loading placeholders
    QRgb inputFill; // text input fill
    QRgb inputBorder; // text input border
    QRgb inputFocus; // focused text input border
    QRgb cardBg; // cards
    QRgb surface; // dialogs and popup menus
    QRgb filledButtonBg; // filled buttons
    QRgb textButtonFg; // text buttons
    QRgb selectedRowText; // every text of the selected (brand green) conversation row, its prefixes too
    QRgb alertText; // red texts on list panes (a conversation's draft and mention prefixes)
    qreal cardRadius; // card corner radius
    qreal dialogRadius; // dialog corner radius

    bool isDark() const { return brightness == Brightness::Dark; }

    static const AppPalette &light();
    static const AppPalette &dark();
};

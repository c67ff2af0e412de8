#pragma once

// The kit's base looks, which the features' style headers name or derive from
// with one change (TypeScale::kCaption.sized(13), KitLooks::padded(kCard, m));
// a feature writes a look out only where its design really differs. Changing
// a base here changes every page that names it.
//
// Type scales: the desktop pages' (the palette, AppTheme) and the
// mobile-style pages' (the mobile tones), the same steps in each, and the
// rooms' caption and title. Then the base looks of a list row, a card, a pill
// and a sheet's actions.

#include "app/ui/app_button.h"
#include "app/ui/app_card.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"

#include <QMargins>

namespace TypeScale {

inline constexpr TextLook kCaption{12, 400, &AppTheme::textSecondary};
inline constexpr TextLook kBody{13, 400, &AppTheme::textPrimary};
inline constexpr TextLook kSubtitle{15, 500, &AppTheme::textPrimary};
inline constexpr TextLook kTitle{16, 600, &AppTheme::textPrimary};
// A conversation's last message under its name, and a message's text.
inline constexpr TextLook kPreview = kBody.in(&AppTheme::textPreview);
inline constexpr TextLook kBubble{14, 400, &AppTheme::textPrimary, 1.35};

} // namespace TypeScale

namespace MobileTypeScale {

inline constexpr TextLook kCaption{12, 400, &MobileTone::hint};
inline constexpr TextLook kBody{14, 400, &MobileTone::text};
inline constexpr TextLook kSubtitle{15, 500, &MobileTone::text};
inline constexpr TextLook kTitle{15, 600, &MobileTone::text};
// A secondary line under or beside the main text: an address, a hint under a
// field, a statement to read before going on.
inline constexpr TextLook kSecondary{13, 400, &MobileTone::textSecondary};

} // namespace MobileTypeScale

// The voice and video rooms' scale, in the rooms' own tones.
namespace RoomTypeScale {

inline constexpr TextLook kCaption{11, 400, &RoomTone::muted};
inline constexpr TextLook kTitle{15, 600, &RoomTone::text};

} // namespace RoomTypeScale

namespace KitLooks {

// A row of a desktop list: the list's hover fill under the pointer.
inline constexpr AppTapArea::Style kListRow{.hoverFill = &AppTheme::listRowHover};
// A row of a mobile-style list: a darker fill while pressed.
inline constexpr AppTapArea::Style kMobileListRow{.pressedFill = &MobileTone::fill};
// A card of the mobile-style pages: the surface, rounded 12; outlined, with
// the divider around it.
inline constexpr AppCard::Style kCard{&MobileTone::surface, 12};
inline constexpr AppCard::Style kOutlinedCard{&MobileTone::surface, 12, &MobileTone::divider};
// A pill: a rounded action of a page, dialog or card, its label 15 semi-bold,
// on the accent unless the page names its colours.
inline constexpr AppButton::Style kPill{
    .fill = &MobileTone::accent, .foreground = &MobileTone::onAccent, .radius = 8, .textSize = 15, .weight = 600};
// The pair of actions under a sheet: confirm on the accent, cancel on the
// surface.
inline constexpr AppButton::Style kSheetConfirm = kPill;
inline constexpr AppButton::Style kSheetCancel{
    .fill = &MobileTone::surface, .foreground = &MobileTone::text, .radius = 12, .textSize = 15, .weight = 600};

// One change to a base.
constexpr AppCard::Style padded(AppCard::Style card, QMargins padding)
{
    card.padding = padding;
    return card;
}
constexpr AppTapArea::Style rounded(AppTapArea::Style area, qreal radius)
{
    area.radius = radius;
    return area;
}
constexpr AppButton::Style coloured(AppButton::Style button, ColorRef fill, ColorRef foreground)
{
    button.fill = fill;
    button.foreground = foreground;
    return button;
}

} // namespace KitLooks

#pragma once

// The chat pages' looks as data: sizes, margins, text looks and colour roles.
// Colours are roles of the palette (app/core/theme) except where the chat's
// design has its own.

#include "app/ui/style_entries.h"

namespace ChatStyle {

// The chat's red, in both themes: errors, unread badges, the recording mark,
// destructive menu entries.
inline constexpr QRgb kRed = 0xFFFA5151;
inline QRgb red() { return kRed; }

// The chat's blue, light and dark: the marks of saved items and files, the
// avatars' person marks, the editor's chosen tool and Send.
inline QRgb blue() { return AppTheme::isDark() ? 0xFF0A84FF : 0xFF007AFF; }
// The blue at 8 % under a pressed emoji.
inline QRgb bluePressed() { return (blue() & 0x00FFFFFF) | 0x14000000; }

// The placeholder rows while a conversation's first page loads: an avatar
// and a bubble per row, every other row mirrored.
struct SkeletonRows
{
    int rows = 4;
    qreal top = 16;         // above the first row's gap
    qreal rowGap = 8;       // above each row
    qreal inset = 16;       // from the page's side to the avatar
    qreal avatar = 40;      // the avatar's side
    qreal avatarRadius = 6;
    qreal gap = 8;          // between avatar and bubble
    qreal bubbleWidth = 160; // grows by widthStep over three rows, then again
    qreal widthStep = 40;
    qreal bubbleTop = 2;    // below the avatar's top
    qreal bubbleHeight = 36;
    qreal bubbleRadius = 8;
    qreal rowBottom = 8;    // below each row
};
inline constexpr SkeletonRows kSkeleton;

// The band where the composer stood, once the user has left the group.
inline constexpr TextLook kReadOnlyText = TypeScale::kCaption.sized(13);
inline constexpr QMargins kReadOnlyMargins{16, 12, 16, 12};
inline constexpr int kReadOnlyMinHeight = 56; // a band, not a line

// The session's last error under the composer, in the palette's legible alert red.
inline constexpr TextLook kErrorText = TypeScale::kCaption.in(&AppTheme::alertText);
inline constexpr QMargins kErrorMargins{16, 0, 16, 8};

} // namespace ChatStyle

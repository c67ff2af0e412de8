#pragma once

// The semantic base of the program's colours, one set per theme. Every colour
// table (the desktop palette, the mobile tones, the tables of the pages with a
// look of their own, the DApp pages) names its colours from here and holds a
// value of its own only where its design differs. Inks (text colours) read
// 4.5:1 on each of the fills in both sets.
//
// Values are 0xAARRGGBB (QRgb).

#include <QRgb>

struct BasePalette
{
    // Fills
    QRgb page;      // behind cards and lists
    QRgb surface;   // cards, sheets, dialogs, bars
    QRgb fill;      // fields, chips, pressed rows
    QRgb fillMuted; // quiet blocks inside cards
    QRgb divider;   // separators and card outlines
    QRgb border;    // field outlines
    QRgb accent;    // filled buttons, selected marks
    QRgb scrim;     // behind sheets and dialogs
    // Inks
    QRgb text;          // main text
    QRgb textSecondary; // secondary text
    QRgb hint;          // hints, captions, placeholders
    QRgb muted;         // quiet labels
    QRgb onAccent;      // text and marks on the accent
    QRgb danger;        // errors
    QRgb success;       // confirmed, incoming
};

namespace BaseColors {

// Value, then the design's colour where the value differs from it.
inline constexpr BasePalette kLight{
    .page = 0xFFF7F8FA,
    .surface = 0xFFFFFFFF,
    .fill = 0xFFF5F6FA,
    .fillMuted = 0xFFF2F3F5,
    .divider = 0xFFEEEEEE,
    .border = 0xFFD0D5DD,
    .accent = 0xFF1D69D5, // design #2980FE; deepened for white text on it and for it on the fills
    .scrim = 0x80000000,
    .text = 0xFF222222,
    .textSecondary = 0xFF666666,
    .hint = 0xFF6A6A6A, // design #999999; readable on the page and the fills
    .muted = 0xFF5F6777, // design #A2AABC; readable on the page and the fills
    .onAccent = 0xFFFFFFFF,
    .danger = 0xFFCF2B1F, // design #FF3B30; readable as text on the fills
    .success = 0xFF067A4D, // design #0ECB81; readable as text on the fills
};

inline constexpr BasePalette kDark{
    .page = 0xFF101012,
    .surface = 0xFF1C1C1E,
    .fill = 0xFF2A2A2E,
    .fillMuted = 0xFF26262A,
    .divider = 0xFF2E2E32,
    .border = 0xFF3A3A40,
    .accent = 0xFF1F6FE0,
    .scrim = 0xA0000000,
    .text = 0xFFF0F0F2,
    .textSecondary = 0xFFB4B4B8,
    .hint = 0xFF9D9DA2,
    .muted = 0xFF9AA3B5,
    .onAccent = 0xFFFFFFFF,
    .danger = 0xFFFF7B72,
    .success = 0xFF2FD896,
};

inline constexpr const BasePalette &of(bool dark)
{
    return dark ? kDark : kLight;
}

} // namespace BaseColors

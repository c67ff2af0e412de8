#pragma once

// The call window's looks as data: sizes, margins and text looks on its dark
// stage (colours are the call tones, page_tones.h).

#include "app/ui/page_tones.h"
#include "app/ui/style_entries.h"

#include <QRectF>

namespace CallStyle {

// A round control: a circle of its colour (darker pressed, faint disabled)
// with its icon, its label under it.
inline constexpr QSize kControl{76, 92};
inline constexpr QMargins kControlCircle{10, 2, 10, 34}; // the circle inside the control
inline constexpr qreal kControlIconInset = 14;
inline constexpr qreal kControlLabelGap = 8;
inline constexpr qreal kControlLabelSize = 12;
inline constexpr int kControlPressedDarker = 120; // QColor::darker's factor
inline constexpr qreal kControlDisabledAlpha = 0.4;
inline constexpr qreal kControlDisabledIconAlpha = 0.5;

// The row of controls, 36 above the bottom, on a rounded scrim over a video.
inline constexpr QMargins kDockPadding{10, 8, 10, 4};
inline constexpr int kDockSpacing = 18;
inline constexpr qreal kDockRadius = 20;
inline constexpr int kDockBottom = 36;

// The voice call: the peer's avatar at 16 % of the height, then its name,
// the timer, the mode line, the badge, a state line and the waveform.
inline constexpr int kAvatar = 96;
inline constexpr qreal kAvatarTop = 0.16; // of the page's height
inline constexpr qreal kSideInset = 16;
inline constexpr TextEntry kPeerName{20, 600, &CallTone::text};
inline constexpr TextEntry kTimer{16, 500, &CallTone::text};
inline constexpr TextEntry kMode{13, 400, &CallTone::textDim};
inline constexpr TextEntry kLine{12, 400, &CallTone::textDim};
inline constexpr TextEntry kStatus{14, 400, &CallTone::textDim};
inline constexpr TextEntry kNotice{13, 400, &CallTone::notice};
inline constexpr QSizeF kWaveform{220, 48};
inline constexpr qreal kWaveformPen = 3;

// The mode badge: a pill around its label.
inline constexpr TextEntry kBadge{11, 500, &CallTone::text};
inline constexpr qreal kBadgeHeight = 22;
inline constexpr qreal kBadgePadding = 20; // both sides together

// The video call: a shade behind the timer and the badge at the top, the
// local preview in the top right corner.
inline constexpr qreal kTopShade = 96;
inline constexpr QSizeF kLocalPreview{100, 140};
inline constexpr qreal kLocalPreviewTop = 64;
inline constexpr qreal kLocalPreviewRadius = 10;

} // namespace CallStyle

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
inline constexpr TextLook kControlLabel = TypeScale::kCaption.in(&CallTone::text); // textDim when disabled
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
inline constexpr TextLook kPeerName{20, 600, &CallTone::text};
inline constexpr TextLook kTimer{16, 500, &CallTone::text};
inline constexpr TextLook kMode = TypeScale::kBody.in(&CallTone::textDim);
inline constexpr TextLook kLine = TypeScale::kCaption.in(&CallTone::textDim);
inline constexpr TextLook kStatus{14, 400, &CallTone::textDim};
inline constexpr TextLook kNotice = TypeScale::kBody.in(&CallTone::notice);
// The lines under the avatar: each a box of its height, the next one further down.
inline constexpr qreal kNameTop = 18; // under the avatar
inline constexpr qreal kNameLine = 30;
inline constexpr qreal kNameAdvance = 38;
inline constexpr qreal kTimerLine = 24;
inline constexpr qreal kTimerAdvance = 28;
inline constexpr qreal kModeLine = 20;
inline constexpr qreal kModeAdvance = 34; // to the badge's centre
inline constexpr qreal kBadgeAdvance = 22;
inline constexpr qreal kStateLine = 20;
inline constexpr qreal kStateAdvance = 24;
inline constexpr qreal kStatusLine = 40;
// A notice over the controls.
inline constexpr qreal kNoticeInset = 24; // left and right
inline constexpr qreal kNoticeLift = 56;  // its top above the controls
inline constexpr qreal kNoticeHeight = 40;
inline constexpr QSizeF kWaveform{220, 48};
inline constexpr qreal kWaveformPen = 3;
inline constexpr double kWaveIdle = 0.08;  // a bar's level before any sound is heard
inline constexpr double kWaveFloor = 0.04; // the least level shown
inline constexpr qreal kWaveMinBar = 4;
inline constexpr qreal kWaveRoom = 8; // the waveform's height less the tallest bar's, twice

// The blurred picture behind a call: the peer's avatar, or a video's frame,
// shrunk to a few pixels and grown again.
inline constexpr int kAvatarBlur = 24;
inline constexpr int kVideoBlur = 32;
inline constexpr qreal kBackdropEnlarge = 1.15; // the avatar's, so that its blurred edge stays outside

// The mode badge: a pill around its label.
inline constexpr TextLook kBadge{11, 500, &CallTone::text};
inline constexpr qreal kBadgeHeight = 22;
inline constexpr qreal kBadgePadding = 20; // both sides together

// The video call: a shade behind the timer and the badge at the top, the
// local preview in the top right corner.
inline constexpr qreal kTopShade = 96;
inline constexpr qreal kVideoTimerTop = 14;
inline constexpr qreal kVideoTimerLine = 24;
inline constexpr qreal kVideoBadgeCentre = 52;
inline constexpr qreal kVideoStateTop = 70;
inline constexpr qreal kVideoStateLine = 20;
inline constexpr QSizeF kLocalPreview{100, 140};
inline constexpr qreal kLocalPreviewTop = 64;
inline constexpr qreal kLocalPreviewRadius = 10;

} // namespace CallStyle

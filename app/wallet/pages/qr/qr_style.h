#pragma once

// The scan page's looks as data: its marks and texts stand on the camera
// picture in the ink on the accent (white in both themes) at an opacity
// (see wallet_style.h).

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::Qr {

inline constexpr int kWindowSide = 250;
inline constexpr int kBarHeight = 56;
// The round buttons on a faint veil: back in the bar, the torch under the window.
inline constexpr qreal kVeil = 0.10;
inline constexpr qreal kVeilHover = 0.18;
inline constexpr qreal kVeilPressed = 0.24;
inline constexpr int kBackIcon = 22;
inline constexpr int kBackButton = 40;
inline constexpr int kBackLeft = 8;
inline constexpr int kTorchIcon = 24;
inline constexpr int kTorchButton = 50;
// The texts: the title in the bar, the torch's label, the hint and a notice.
inline constexpr TextLook kTitle = TypeScale::kTitle.sized(17);
inline constexpr int kTitleInset = 60; // each side, clear of the back button
inline constexpr TextLook kLine = TypeScale::kBody;
inline constexpr qreal kTorchLabelInk = 220 / 255.0;
inline constexpr qreal kHintInk = 160 / 255.0;
inline constexpr qreal kNoticeInk = 200 / 255.0;
// The picture choice: an outlined pill on the veil.
inline constexpr qreal kPickInk = 220 / 255.0;
inline constexpr qreal kPickRadius = 18;
inline constexpr QSize kPick{160, 36};
inline constexpr int kPickPadding = 24;

} // namespace qv::wallet::WalletStyle::Qr

#pragma once

// The wallet hosts' looks as data: the gates shown while the wallet or a
// DApp's wallet link opens, and the stage a wallet page stands on in the
// desktop window (see wallet_style.h). They stand on the desktop's colours.

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::Host {

// The wallet's gate: a ring while it opens; on failure an icon, the title,
// the error and "Retry" in a column.
inline constexpr int kGateRing = 30;
inline constexpr int kRingStroke = 2;
inline constexpr int kFailureMaxWidth = 480;
inline constexpr QMargins kFailureMargins{24, 24, 24, 24};
inline constexpr int kFailureSpacing = 12;
inline constexpr int kFailureIcon = 36;
inline constexpr TextLook kFailureTitle = TypeScale::kTitle;
inline constexpr TextLook kFailureError = TypeScale::kBody.sized(12);

// A DApp's wallet gate: a ring or the phase's icon, the title, the subtitle
// and the actions.
inline constexpr QMargins kDappGateMargins{28, 28, 28, 28};
inline constexpr int kDappRingBox = 32;
inline constexpr int kDappRing = 28;
inline constexpr int kDappIcon = 40;
inline constexpr int kDappTitleGap = 18; // above the title and above the actions
inline constexpr int kDappLineGap = 8;   // under the title and between the actions
inline constexpr TextLook kDappTitle = TypeScale::kSubtitle.weighted(700);
inline constexpr TextLook kDappSubtitle = TypeScale::kCaption.sized(13);

// The stage: a scrim and the page's card in the middle.
inline constexpr int kStageScrimAlpha = 115;
inline constexpr qreal kStageRadius = 16;
inline constexpr int kStageMargin = 48; // the card's height leaves this much of the window's

} // namespace qv::wallet::WalletStyle::Host

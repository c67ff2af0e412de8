#pragma once

// The kit's base looks, which the features' style headers name or derive from
// with one change (TypeScale::kCaption.sized(13)); a feature writes a look out
// only where its design really differs. Changing a base here changes every
// page that names it.
//
// Two type scales: the desktop pages' (the palette, AppTheme) and the
// mobile-style pages' (the mobile tones), the same steps in each.

#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"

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

} // namespace MobileTypeScale

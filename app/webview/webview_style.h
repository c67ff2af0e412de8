#pragma once

// The in-app web page's looks as data: its app bar (the back arrow, the
// centred title) and the load progress line under it.

#include "app/ui/style_entries.h"

#include <QMargins>
#include <QSize>

namespace WebViewStyle {

inline constexpr int kBarHeight = 48;
inline constexpr QMargins kBarPadding{4, 4, 12, 4};
inline constexpr int kBarSpacing = 4;
inline constexpr int kBackIcon = 20;
inline constexpr QSize kBackButton{40, 40};
inline constexpr TextLook kTitle = TypeScale::kTitle.sized(17);
// Room right of the title as wide as the back arrow's, so the title stays centred.
inline constexpr int kTitleBalance = 36;
inline constexpr int kProgressHeight = 2;

} // namespace WebViewStyle

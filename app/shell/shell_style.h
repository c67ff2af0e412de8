#pragma once

// The shell's looks as data: sizes, margins, text looks and colour roles
// (palette roles, app/core/theme). The windows' sizes are here; each page
// folder has its own header (settings/settings_style.h, login/login_style.h,
// home/home_style.h).

#include "app/ui/style_entries.h"

namespace ShellStyle {

// The main window and the call windows: their first and least sizes.
namespace Windows {
inline constexpr QSize kMain{1180, 760};
inline constexpr QSize kMainMin{900, 600};
inline constexpr QSize kVoiceCall{390, 600};
inline constexpr QSize kVoiceCallMin{320, 480};
inline constexpr QSize kVideoCall{960, 720};
inline constexpr QSize kVideoCallMin{640, 480};
} // namespace Windows

} // namespace ShellStyle

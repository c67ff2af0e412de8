#pragma once

// The one UI kit of every window, the wallet's pages included: the theme look,
// the mobile tones of the wallet-style pages (mobile_tones.h) and the wallet
// screens' colour set (app_theme_colors.h), icons, file dialog folders and the
// widgets the pages are built from: labels, buttons, cards, spinners, the
// navigation stack with its sheets and dialogs, toasts and the loading
// overlay. Include this header (or the single kit headers). Features keep no
// colour sets or controls of their own; app/ui/README.md lists the pieces.
//
// Conventions for every page and widget:
// - The design's widget keys become objectNames; tests find widgets by them.
// - Sizes, colours and texts as the design gives them. Colours come from the
//   palette in force (AppTheme::textPrimary() ...) or are fixed values the
//   design names; texts only through the string table (AppStrings::s).
//   No style sheets with hard-coded colours.
// - ThemeLook is the one place where theme tokens reach widgets. Fonts come
//   from ThemeLook::font() (the user's font scale applied); a widget that shows
//   texts or colours re-reads them in a ThemeLook::follow() callback, so a
//   change of mode, font scale or language repaints every open window at once.
//   AppLabel and AppIconView do that by themselves.
// - Icons are drawn by the design's code point (AppIcons, icon_table.json maps
//   each code point to a Material icon name once); a new code point is one new
//   row in that table.
// - Every await in a page re-checks that the page still lives (QPointer) and
//   is still shown, and that its input (conversation, query, generation) is
//   still current; late results are dropped, not cancelled.
// - A page never blocks the UI thread on disk or network; images are decoded
//   off the UI thread (AppImageCache).
// - Animations go through ThemeLook::animate(), which the screenshot tool and
//   tests switch off, so shots never catch a running animation.
// - Each page adds one entry to tools/uishots (a file with UISHOT(...)) that
//   builds it with fixture data and no network; the uishots tests measure every
//   text of it in both themes and languages (contrast, cut, language).

#include "app/ui/app_button.h"
#include "app/ui/app_card.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_folders.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/app_label.h"
#include "app/ui/app_loading_overlay.h"
#include "app/ui/app_nav_rail.h"
#include "app/ui/app_navigator.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_search_field.h"
#include "app/ui/app_sheet_layer.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_switch.h"
#include "app/ui/app_theme_colors.h"
#include "app/ui/cached_net_image.h"
#include "app/ui/empty_state.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"
#include "app/ui/window_chrome.h"

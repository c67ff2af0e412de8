// Shots of the shared UI kit's widgets.
#include "tools/uishots/uishot.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/kit_looks.h"
#include "app/ui/app_switch.h"
#include "app/ui/empty_state.h"
#include "app/ui/theme_fill.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QWidget *caption(const QString &text, QWidget *parent)
{
    return AppLabel::plain(text, TypeScale::kCaption, parent);
}

} // namespace

QV_UISHOT(kit_switch, 360, 120)
{
    auto *page = new ThemeFill(&AppTheme::pageGray);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(24, 16, 24, 16);
    // Does nothing when called, but its presence matters: the switches in columns 0 and 1 get it
    // and are enabled, while those in columns 2 and 3 get an empty handler.
    const auto noop = [](bool) {};
    grid->addWidget(new AppSwitch(true, noop, page), 0, 0);
    grid->addWidget(new AppSwitch(false, noop, page), 0, 1);
    // No call to setEnabled() is needed for the disabled look; passing an empty handler is enough.
    grid->addWidget(new AppSwitch(true, {}, page), 0, 2);
    grid->addWidget(new AppSwitch(false, {}, page), 0, 3);
    // Each caption goes in row 1 under the switch of the same column, so a new switch needs both
    // cells.
    grid->addWidget(caption(QStringLiteral("on"), page), 1, 0);
    grid->addWidget(caption(QStringLiteral("off"), page), 1, 1);
    grid->addWidget(caption(QStringLiteral("on, disabled"), page), 1, 2);
    grid->addWidget(caption(QStringLiteral("off, disabled"), page), 1, 3);
    return page;
}

QV_UISHOT(kit_empty_state, 420, 320)
{
    // Labels are passed as functions and not as finished strings, so a widget can ask for its text
    // again when it needs to. The button is made without a parent and handed over in the options.
    auto *action = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.refresh")); });
    return new EmptyState(0xE491, [] { return AppStrings::s(QStringLiteral("common.notSet")); },
                          EmptyState::Options{[] { return AppStrings::s(QStringLiteral("common.networkError")); },
                                              &AppTheme::pageGray, false, action});
}

QV_UISHOT(kit_empty_state_compact, 320, 220)
{
    // Differs from the full state above in its options: no second text, the list background, the
    // third value set to true and no button.
    return new EmptyState(0xEEFF, [] { return AppStrings::s(QStringLiteral("common.loading")); },
                          EmptyState::Options{{}, &AppTheme::listBg, true, nullptr});
}

QV_UISHOT(kit_buttons, 420, 120)
{
    auto *page = new ThemeFill(&AppTheme::surface);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->addWidget(new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); }, page));
    row->addWidget(new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.confirm")); }, page));
    auto *busy = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.loading")); }, page);
    // Busy and disabled are two separate states, and this button shows them together.
    busy->setBusy(true);
    busy->setEnabled(false);
    row->addWidget(busy);
    auto *danger = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("settings.clearChatAction")); }, page);
    danger->setIcon(0xF696, 16);
    // The two values are ARGB with full alpha, the first for the light theme and the second for
    // the dark one.
    danger->setForeground(lightDark(0xFFD83B3B, 0xFFFA5151));
    danger->setTextWeight(600);
    row->addWidget(danger);
    // Takes the width that is left over, so the buttons stay together at the left instead of being
    // spread across the row.
    row->addStretch(1);
    return page;
}

QV_UISHOT(kit_icons, 560, 420)
{
    auto *page = new ThemeFill(&AppTheme::surface);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    int i = 0;
    // Walks the kit's own list of code points, so a new icon shows up here with no edit. The
    // shot's height is fixed, though, and may have to grow with the list.
    for (uint code : AppIcons::codePoints()) {
        auto *cell = new QWidget(page);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new AppIconView(code, 24, &AppTheme::textPrimary, cell));
        // The code is printed in hexadecimal, as it is written in the sources. Stretch 1 gives the
        // caption all the width beside the 24 px icon.
        row->addWidget(caption(QString::number(code, 16) + u' ' + AppIcons::name(code), cell), 1);
        // Fills three columns row by row: the fifth icon has i = 4 and lands in row 1, column 1.
        grid->addWidget(cell, i / 3, i % 3);
        ++i;
    }
    return page;
}

// Both tones share the title and message, so the two shots differ only by tone and by what the
// Danger branch adds, its icon and its confirm label. Primary keeps the option defaults.
static QWidget *confirmShot(AppConfirmTone tone)
{
    auto *window = new ThemeFill(&AppTheme::pageGray);
    // Sized before the dialog opens over it. The numbers repeat the size of both shots below.
    window->resize(560, 360);
    AppConfirmOptions options;
    options.tone = tone;
    if (tone == AppConfirmTone::Danger) {
        options.icon = 0xEFAB;
        options.confirmLabel = AppStrings::s(QStringLiteral("settings.clearChatAction"));
    }
    AppConfirmDialog::open(window, AppStrings::s(QStringLiteral("settings.clearChat")),
                           AppStrings::s(QStringLiteral("settings.clearChatConfirm")), options);
    return window;
}

QV_UISHOT(kit_confirm_dialog, 560, 360)
{
    return confirmShot(AppConfirmTone::Primary);
}

QV_UISHOT(kit_confirm_dialog_danger, 560, 360)
{
    return confirmShot(AppConfirmTone::Danger);
}

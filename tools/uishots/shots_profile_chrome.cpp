// Shot of the profile dialog chrome: the framed dialog with round actions, a
// card of rows, the danger button and an action row.
#include "tools/uishots/uishot.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_fill.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Builds one dialog from the shared profile widgets with fixed texts. The body column is filled
// from top to bottom first, then handed to the dialog frame together with the confirm button, and
// the grey window behind it is returned as the picture.
QV_UISHOT(profile_chrome, 560, 640)
{
    QWidget *window = new ThemeFill(&AppTheme::pageGray);
    window->resize(560, 640);
    window->show();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(16);
    auto *actions = new QHBoxLayout;
    // Equal stretches on both sides keep the pair of round actions centred at whatever width the
    // dialog gives the body.
    actions->addStretch(1);
    actions->addWidget(new ProfileChromeCircleAction(0xE491, AppStrings::s(QStringLiteral("moments.comment")), {}, true));
    actions->addSpacing(24);
    actions->addWidget(new ProfileChromeCircleAction(0xEF1E, AppStrings::s(QStringLiteral("moments.title"))));
    actions->addStretch(1);
    column->addLayout(actions);
    // The first row gets no handler and the other two get empty ones, so the card shows plain and
    // clickable rows together.
    column->addWidget(new ProfileChromeCard(
        {new ProfileChromeRow(QStringLiteral("ID"), QStringLiteral("100001")),
         new ProfileChromeRow(AppStrings::s(QStringLiteral("moments.title")), QStringLiteral("7"), [] {}),
         new ProfileChromeRow(AppStrings::s(QStringLiteral("moments.whoCanSee")),
                              AppStrings::s(QStringLiteral("moments.visFriends")), [] {})}));
    column->addWidget(new ProfileChromeDangerButton(AppStrings::s(QStringLiteral("moments.deletePost")), [] {}));
    auto *ok = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.confirm")); });
    ProfileChromeDialogFrame::open(window, AppStrings::s(QStringLiteral("moments.settings")), body, 440, 0, {ok});
    return window;
}

// Shots of the settings page and the windows' placeholder pages.
#include "tools/uishots/uishot.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/ui/theme_look.h"
#include "app/shell/home/placeholder_page.h"
#include "app/shell/session/session_port.h"
#include "app/shell/settings/settings_page.h"
#include "platform/window_context.h"

namespace {

// A "halvento" session with a profile that has its own code and no referrer.
class ShotsSettingsFixtureSession : public SessionPort
{
public:
    // The session calls do no work and finish without waiting, so the page never stays in a busy
    // state because of them.
    QCoro::Task<void> bootstrap() override { co_return; }
    QCoro::Task<void> restoreForSubWindow() override { co_return; }
    bool booting() const override { return false; }
    bool signedIn() const override { return true; }
    bool hasSavedLogin() const override { return true; }
    bool isQvVizoSession() const override { return true; }
    QCoro::Task<void> clearAllLocalChatHistory() override { co_return; }
    QCoro::Task<std::optional<HalventoProfile>> fetchQvVizoProfile() override
    {
        // Only the user id and the own code are filled in. The other fields keep their defaults,
        // which is how the profile comes to have no referrer.
        HalventoProfile profile;
        profile.userId = QStringLiteral("10001");
        profile.referralCode = QStringLiteral("QV8K2M");
        co_return profile;
    }
    QCoro::Task<HalventoBindReferralResult> bindQvVizoReferral(QString) override { co_return {}; }
    QString describeReferralBind(const HalventoBindReferralResult &) const override { return {}; }
};

// The window's theme controller, in the shot's look.
ThemeController *shotsSettingsShotTheme(ShotContext &ctx)
{
    WindowContext &window = ctx.window();
    PreferenceStore &prefs = window.preferences();
    // The look is written into the preferences before load() runs, because the controller is built
    // over this same store.
    prefs.setString(QStringLiteral("settings.theme_mode"), ctx.theme);
    prefs.setDouble(QStringLiteral("settings.font_scale"), ctx.fontScale);
    prefs.setString(QStringLiteral("settings.locale"), ctx.language);
    auto &theme = window.ensure<ThemeController>([&] { return std::make_unique<ThemeController>(prefs); });
    // Stands outside the factory, so it runs on every call and not just when a controller is
    // created.
    theme.load();
    return &theme;
}

// One session, created on first use and kept until the process ends. Pages get a plain pointer to
// it, so it must outlive them and they must not delete it.
ShotsSettingsFixtureSession &fixtureSession()
{
    static ShotsSettingsFixtureSession *session = new ShotsSettingsFixtureSession;
    return *session;
}

} // namespace

QV_UISHOT(settings_page, 720, 1100)
{
    // Without a session the page has only the theme controller to work with, unlike the next shot.
    return new SettingsPage(shotsSettingsShotTheme(ctx), nullptr);
}

QV_UISHOT(settings_page_halvento, 720, 1220)
{
    return new SettingsPage(shotsSettingsShotTheme(ctx), &fixtureSession());
}

QV_UISHOT(window_placeholder, 390, 300)
{
    return new PlaceholderPage(QStringLiteral("moments"), AppStrings::s(QStringLiteral("moments.windowTitle")));
}

QV_UISHOT(window_unknown_route, 390, 300)
{
    // The string has a placeholder named route, which is filled with x here.
    return PlaceholderPage::message(QStringLiteral("unknown-route"),
                                    AppStrings::f(QStringLiteral("sub.unknownRoute"), {{QStringLiteral("route"), QStringLiteral("x")}}));
}

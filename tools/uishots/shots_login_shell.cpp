// Shots of the login page (QR card and e-mail form, wide and narrow), the
// splash and the home shell.
#include "tools/uishots/uishot.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/ui/windows/home_shell.h"
#include "app/ui/windows/login_page.h"
#include "app/ui/windows/session_port.h"
#include "app/ui/windows/splash_page.h"
#include "platform/window_context.h"
#include "tests/chat/fake_chats_port.h"

#include <QDir>

namespace {

// A signed-out session with a QR code waiting for the phone and both
// providers offered; signed in, a user with three conversations.
class FixtureSession : public SessionPort
{
public:
    QString qr = QStringLiteral("waiting");
    std::optional<QString> error;

    QCoro::Task<void> bootstrap() override { co_return; }
    QCoro::Task<void> restoreForSubWindow() override { co_return; }
    bool booting() const override { return false; }
    bool signedIn() const override { return true; }
    bool hasSavedLogin() const override { return false; }
    bool isQvVizoSession() const override { return true; }
    QCoro::Task<void> clearAllLocalChatHistory() override { co_return; }
    QCoro::Task<std::optional<HalventoProfile>> fetchQvVizoProfile() override { co_return std::nullopt; }
    QCoro::Task<HalventoBindReferralResult> bindQvVizoReferral(QString) override { co_return {}; }
    QString describeReferralBind(const HalventoBindReferralResult &) const override { return {}; }

    std::optional<QString> lastError() const override { return error; }
    QString qrState() const override { return qr; }
    std::optional<QString> qrPayload() const override
    {
        return QStringLiteral("qvlogin://companion?sid=8c1f2e7a4b9d4f03&v=1");
    }
    std::optional<QString> qrScannedNickname() const override { return QStringLiteral("Mira"); }
    QCoro::Task<LoginEntryConfig> fetchLoginEntry() override { co_return LoginEntryConfig{true, true, true}; }
    QCoro::Task<std::optional<bool>> probeEmailLogin() override { co_return true; }

    std::optional<UserEntity> user() const override
    {
        UserEntity me;
        me.userUid = QStringLiteral("10001");
        me.nickname = QStringLiteral("Ada");
        return me;
    }
    QList<Conversation> conversations() const override
    {
        Conversation a;
        a.dataId = QStringLiteral("10002");
        a.title = QStringLiteral("Mira");
        a.unread = 3;
        Conversation b;
        b.dataId = QStringLiteral("10003");
        b.title = QStringLiteral("Tomas");
        b.unread = 120;
        return {a, b};
    }
    bool imOnline() const override { return true; }
};

ThemeController *shotTheme(ShotContext &ctx)
{
    WindowContext &window = ctx.window();
    PreferenceStore &prefs = window.preferences();
    prefs.setString(QStringLiteral("settings.theme_mode"), ctx.theme);
    prefs.setDouble(QStringLiteral("settings.font_scale"), ctx.fontScale);
    prefs.setString(QStringLiteral("settings.locale"), ctx.language);
    auto &theme = window.ensure<ThemeController>([&] { return std::make_unique<ThemeController>(prefs); });
    theme.load();
    return &theme;
}

FixtureSession *session(const QString &qr = QStringLiteral("waiting"), std::optional<QString> error = std::nullopt)
{
    auto *s = new FixtureSession;
    s->qr = qr;
    s->error = std::move(error);
    return s;
}

QWidget *loginPage(FixtureSession *fixture, bool qr)
{
    auto *page = new LoginPage(fixture, true);
    fixture->setParent(page);
    if (!qr)
        page->setQrMode(false);
    return page;
}

} // namespace

QV_UISHOT(login_qr_wide, 1180, 760)
{
    return loginPage(session(), true);
}

QV_UISHOT(login_qr_narrow, 420, 820)
{
    return loginPage(session(), true);
}

QV_UISHOT(login_qr_scanned, 420, 820)
{
    return loginPage(session(QStringLiteral("scanned")), true);
}

QV_UISHOT(login_qr_expired, 420, 820)
{
    return loginPage(session(QStringLiteral("expired")), true);
}

QV_UISHOT(login_email_wide, 1180, 760)
{
    return loginPage(session(), false);
}

QV_UISHOT(login_email_narrow, 420, 900)
{
    auto *fixture = session(QStringLiteral("waiting"), QStringLiteral("Verification code is wrong or has expired"));
    auto *page = static_cast<LoginPage *>(loginPage(fixture, false));
    page->setInviteExpanded(true);
    return page;
}

QV_UISHOT(splash_page, 1180, 760)
{
    return new SplashPage(AppStrings::s(QStringLiteral("splash.loggingIn")), shotTheme(ctx));
}

// The shell of a window whose chats port lists the fixture's conversations.
HomeShell *fixtureShell(ShotContext &ctx, FixtureSession *fixture)
{
    shotTheme(ctx);
    auto port = std::make_unique<FakeChatsPort>(QDir(ctx.fixturesDir).filePath(QStringLiteral("shell-chats.json")));
    port->list = fixture->conversations();
    port->online = true;
    ctx.window().set<ChatsPort>(std::move(port));
    auto *shell = new HomeShell(&ctx.window(), fixture);
    fixture->setParent(shell);
    return shell;
}

QV_UISHOT(home_shell, 1180, 760)
{
    return fixtureShell(ctx, session());
}

QV_UISHOT(home_shell_settings, 1180, 760)
{
    HomeShell *shell = fixtureShell(ctx, session());
    shell->selectTab(ShellTab::Settings);
    return shell;
}

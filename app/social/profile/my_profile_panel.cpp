/*
 * Builds the signed-in user's own profile once and afterwards only refills it: refresh copies the
 * session's user and the settings into the existing widgets, and runs on each change signal of
 * either. The rows, the avatar and the logout button start coroutines that open a dialog, wait for
 * its answer, pass it to the session and report the outcome in a snack bar. The panel can be
 * closed during any of these waits, so they hold a guarded pointer to it and test it before going
 * on. The moments settings live in MomentSettingsService; the panel keeps no copy of them.
 */
#include "app/social/profile/my_profile_panel.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/profile/moment_settings_service.h"
#include "app/social/profile/avatar_crop_dialog.h"
#include "app/social/profile/my_profile_widgets.h"
#include "app/core/window_hooks.h"
#include "app/social/profile/profile_hooks.h"
#include "app/social/profile/profile_port.h"
#include "app/social/profile/profile_style.h"
#include "app/social/profile/profile_text_dialog.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_spinner.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"

#include <QCoroFuture>
#include <QFile>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrentRun>

namespace {
} // namespace

namespace {

// A chevron at the end of a row.
class MyProfilePanelChevron : public QWidget
{
public:
    MyProfilePanelChevron()
    {
        setFixedSize(ProfileStyle::Mine::kChevron, ProfileStyle::Mine::kChevron);
        // The colour is looked up on each paint, so a theme change needs only this repaint.
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        AppIcons::paintNamed(p, QRectF(rect()), QStringLiteral("chevron_right"),
                             ThemeLook::color(&AppTheme::textSecondary));
    }
};

QString myProfilePanelText(const char *key)
{
    return AppStrings::s(QLatin1String(key));
}

// Runs on a worker thread in changeAvatar, so it must stay free of widgets and panel state. A file
// that cannot be opened gives none, an empty one an empty array.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

} // namespace

const QList<MyProfilePanel::SettingOption> &MyProfilePanel::settingOptions()
{
    // One table serves two groups of choices: the flag says whether the value is a visibility or a
    // number of days. The position matters too, because the rows in m_options are made in this
    // order and looked up by the same index. The list is built at the first call and stays, so
    // references into it remain valid.
    static const QList<SettingOption> options{
        {QStringLiteral("moments.defaultFriends"), true, 0},   {QStringLiteral("moments.defaultPrivate"), true, 1},
        {QStringLiteral("moments.rangeAll"), false, 0},        {QStringLiteral("moments.rangeHalfYear"), false, 180},
        {QStringLiteral("moments.rangeMonth"), false, 30},     {QStringLiteral("moments.rangeThreeDays"), false, 3},
    };
    return options;
}

MyProfilePanel::MyProfilePanel(ProfilePort &session, QWidget *parent)
    : QWidget(parent), m_session(&session), m_settingsService(new MomentSettingsService(session, this))
{
    setObjectName(QStringLiteral("my-profile-panel"));
    // The widgets must exist before the signals are connected and before refresh runs, since
    // refresh uses them without checking for null.
    build();
    connect(&session, &ProfilePort::changed, this, &MyProfilePanel::refresh);
    connect(m_settingsService, &MomentSettingsService::changed, this, &MyProfilePanel::refresh);
    refresh();
    // Started last, so that a change it reports finds the panel complete. Its task is dropped and
    // the coroutine continues on its own.
    m_settingsService->load();
}

int MyProfilePanel::defaultVisibility() const
{
    return m_settingsService->defaultVisibility();
}

int MyProfilePanel::visibleDays() const
{
    return m_settingsService->visibleDays();
}

bool MyProfilePanel::settingsLoading() const
{
    return m_settingsService->loading();
}

bool MyProfilePanel::settingsSaving() const
{
    return m_settingsService->saving();
}

bool MyProfilePanel::isSelected(const SettingOption &option) const
{
    // The flag keeps the groups apart, as 0 occurs in both. A stored value missing from the table,
    // such as 7 days, leaves its group with no row selected.
    return option.visibility ? defaultVisibility() == option.value : visibleDays() == option.value;
}

QString MyProfilePanel::displayName() const
{
    const std::optional<UserEntity> user = m_session ? m_session->user() : std::nullopt;
    // A missing user and an empty nickname both fall back to the general text, so the header has a
    // name to show when signed out as well.
    return user && !user->nickname.isEmpty() ? user->nickname : myProfilePanelText("profile.me");
}

void MyProfilePanel::build()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(ProfileStyle::Mine::kHeaderGap);
    column->addWidget(buildRows());
    column->addSpacing(ProfileStyle::Mine::kRowsGap);
    addMomentSettings(column);

    auto *logout = new ProfileChromeDangerButton(myProfilePanelText("profile.logout"), [this] { confirmLogout(); });
    logout->setObjectName(QStringLiteral("my-profile-logout"));
    column->addWidget(logout);
    column->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The scaffold takes the finished body, so whatever is added to the column later in build
    // order appears further down the page.
    outer->addWidget(new ProfileChromeScaffold(body));
}

// The avatar (a tap changes it), the name, the account and the mail.
QWidget *MyProfilePanel::buildHeader()
{
    auto *header = new QWidget;
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(ProfileStyle::Mine::kHeaderPadding);
    headerColumn->setSpacing(0);
    // The badge and the texts below start out empty; refresh, called at the end of construction,
    // fills them.
    m_avatar = new AvatarBadge(UserAvatarInfo{}, [this] { changeAvatar(); });
    headerColumn->addWidget(m_avatar, 0, Qt::AlignHCenter);
    headerColumn->addSpacing(ProfileStyle::Mine::kNameGap);
    m_name = new ChromeText(QString(), ProfileStyle::Mine::kName, Qt::AlignCenter);
    m_name->setObjectName(QStringLiteral("my-profile-name"));
    headerColumn->addWidget(m_name);
    m_uid = new ChromeText(QString(), ProfileStyle::Mine::kAccount, Qt::AlignCenter);
    m_uid->setObjectName(QStringLiteral("my-profile-uid"));
    m_uid->setContentsMargins(ProfileStyle::Mine::kAccountPadding);
    headerColumn->addSpacing(ProfileStyle::Mine::kLineGap);
    headerColumn->addWidget(m_uid);
    m_mail = new ChromeText(QString(), ProfileStyle::Mine::kMail, Qt::AlignCenter);
    m_mail->setObjectName(QStringLiteral("my-profile-mail"));
    headerColumn->addSpacing(ProfileStyle::Mine::kLineGap);
    headerColumn->addWidget(m_mail);
    return header;
}

// Nickname, signature and my moments.
QWidget *MyProfilePanel::buildRows()
{
    // Both rows are kept as members because their values change later, while the moments row has
    // no value and stays local.
    m_nicknameRow = new ProfileChromeRow(myProfilePanelText("profile.nickname"), QString(), [this] { editNickname(); }, new MyProfilePanelChevron);
    m_nicknameRow->setObjectName(QStringLiteral("my-profile-nickname"));
    m_signatureRow = new ProfileChromeRow(myProfilePanelText("profile.signature"), QString(), [this] { editWhatsUp(); }, new MyProfilePanelChevron);
    m_signatureRow->setObjectName(QStringLiteral("my-profile-signature"));
    auto *moments = new ProfileChromeRow(myProfilePanelText("moments.myMoments"), QString(),
                                         [this] {
                                             // The hook is looked up at the click, not while
                                             // building. If none is set or the session is gone,
                                             // the click does nothing.
                                             const ProfileHooks &hooks = hooksOf<ProfileHooks>(this);
                                             if (hooks.showUserMoments && m_session)
                                                 hooks.showUserMoments(this, displayName(), m_session->myUid());
                                         },
                                         new MyProfilePanelChevron);
    moments->setObjectName(QStringLiteral("my-profile-moments"));
    return new ProfileChromeCard({m_nicknameRow, m_signatureRow, moments});
}

// The moments' settings: their heading, and a card that shows a spinner
// while they load, then one row per option.
void MyProfilePanel::addMomentSettings(QVBoxLayout *column)
{
    auto *section = new ChromeText(myProfilePanelText("moments.settings"), ProfileStyle::Mine::kSection);
    auto *sectionBox = new QWidget;
    auto *sectionRow = new QVBoxLayout(sectionBox);
    sectionRow->setContentsMargins(ProfileStyle::Mine::kSectionPadding);
    sectionRow->addWidget(section);
    column->addWidget(sectionBox);

    // Page 0 is the spinner and page 1 the options; refresh picks between them by these numbers.
    m_settings = new QStackedWidget;
    m_settings->setObjectName(QStringLiteral("my-profile-settings"));
    auto *loading = new QWidget;
    auto *loadingRow = new QVBoxLayout(loading);
    loadingRow->setContentsMargins(ProfileStyle::Mine::kLoadingPadding);
    loadingRow->addWidget(new AppSpinner(ProfileStyle::Mine::kSpinner, 2, &AppTheme::accent), 0, Qt::AlignCenter);
    m_settings->addWidget(loading);
    auto *rows = new QWidget;
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    for (int i = 0; i < settingOptions().size(); ++i) {
        // The row captures its index rather than the option, and chooseOption looks the option up
        // again in the same table.
        auto *row = new SettingsOptionRow(settingOptions()[i].key, [this, i] { chooseOption(i); });
        m_options.append(row);
        rowsColumn->addWidget(row);
    }
    m_settings->addWidget(rows);
    // Maximum makes the preferred height the upper limit, so the card is not stretched when the
    // dialog has room to spare.
    m_settings->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(new ProfileChromeCard({m_settings}));
}

// Rewrites every changeable widget from the current state, whatever triggered it, so callers need
// not say what changed. With no user the account line is hidden and the other texts become empty
// or take their fallback.
void MyProfilePanel::refresh()
{
    const std::optional<UserEntity> user = m_session ? m_session->user() : std::nullopt;
    const QString uid = user ? user->userUid : QString();
    UserAvatarInfo info;
    info.id = uid;
    info.name = displayName();
    info.avatarFileName = user ? user->userAvatarFileName : std::nullopt;
    info.authToken = user ? user->token : QString();
    m_avatar->setInfo(info);
    // Set from the flag on each pass, so a session change that arrives during an upload does not
    // clear the busy state.
    m_avatar->setBusy(m_avatarUploading);
    m_name->setText(displayName());
    m_uid->setText(uid);
    m_uid->setVisible(!uid.isEmpty());
    const std::optional<QString> mail = m_session ? m_session->displayMail() : std::nullopt;
    m_mail->setText(mail.value_or(QString()));
    m_mail->setVisible(mail.has_value());
    // The row shows the plain nickname, not displayName, so a missing one is seen as empty here
    // although the header shows the fallback.
    m_nicknameRow->setValue(user ? user->nickname : QString());
    const QString signature = user ? user->whatsUp.value_or(QString()) : QString();
    m_signatureRow->setValue(signature.isEmpty() ? myProfilePanelText("common.notSet") : signature);
    m_settings->setCurrentIndex(settingsLoading() ? 0 : 1);
    // Both groups are updated in one pass, which normally leaves two rows selected, one for each
    // setting.
    for (int i = 0; i < m_options.size(); ++i)
        m_options[i]->setSelected(isSelected(settingOptions()[i]));
}

void MyProfilePanel::setSettingsFixture(int visibility, int days, bool loading)
{
    // The service emits changed for this, and that signal refreshes the panel.
    m_settingsService->setFixture(visibility, days, loading);
}

QCoro::Task<void> MyProfilePanel::chooseOption(int index)
{
    if (index < 0 || index >= settingOptions().size())
        co_return;
    const SettingOption &option = settingOptions()[index];
    // The service saves both settings together, so the one not clicked is passed on as it is. With
    // visibility 0 and 180 days, a click on the month row (index 4, value 30) saves 0 and 30.
    const int visibility = option.visibility ? option.value : defaultVisibility();
    const int days = option.visibility ? visibleDays() : option.value;
    QCoro::Task<void> saved = saveSettings(visibility, days);
    co_await saved;
}

QCoro::Task<void> MyProfilePanel::saveSettings(int visibility, int days)
{
    QPointer<MyProfilePanel> guard(this);
    const std::optional<QString> failure = co_await m_settingsService->save(visibility, days);
    // The service has already put the old values back and signalled it, so only the message is
    // left to show. A click during a running save answers none and stays silent.
    if (guard && failure)
        AppSnackBar::show(this, AppStrings::f(QStringLiteral("moments.settingsSaveFailed"),
                                              {{QStringLiteral("error"), *failure}}));
}

QCoro::Task<void> MyProfilePanel::editNickname()
{
    // Not a coroutine itself: it hands on the task of editText, which does the work for both
    // texts.
    return editText(true);
}

QCoro::Task<void> MyProfilePanel::editWhatsUp()
{
    return editText(false);
}

QCoro::Task<void> MyProfilePanel::editText(bool nickname)
{
    if (!m_session)
        co_return;
    const std::optional<UserEntity> user = m_session->user();
    // The dialog starts from the stored text rather than from displayName, so the fallback name
    // cannot end up saved as a nickname.
    const QString initial = user ? (nickname ? user->nickname : user->whatsUp.value_or(QString())) : QString();
    QPointer<MyProfilePanel> guard(this);
    // Every awaited task is a named local made by one plain call: g++ 12
    // destroys temporaries of a co_await expression (a conditional's above
    // all) twice.
    const QString title = myProfilePanelText(nickname ? "profile.editNickname" : "profile.editSignature");
    const QString hint = myProfilePanelText(nickname ? "profile.nicknameHint" : "profile.signatureHint");
    QCoro::Task<std::optional<QString>> asked = showProfileTextDialog(this, title, initial, hint, nickname ? 20 : 50);
    const std::optional<QString> text = co_await asked;
    // Only a missing text ends the edit. An empty one goes on to the session, which is how a
    // signature can be cleared from here.
    if (!text || !guard || !m_session)
        co_return;
    const QString edited = *text;
    // The optional gives the task of either branch one named home, so the wait below needs no
    // conditional expression.
    std::optional<QCoro::Task<bool>> update;
    if (nickname)
        update.emplace(m_session->updateNickname(edited));
    else
        update.emplace(m_session->updateWhatsUp(edited));
    const bool done = co_await *update;
    if (!guard)
        co_return;
    // Only the message is chosen here. The new text reaches the rows through refresh when the
    // session signals its change.
    const char *key = nickname ? (done ? "profile.nicknameUpdated" : "profile.nicknameFailed")
                               : (done ? "profile.signatureUpdated" : "profile.signatureFailed");
    AppSnackBar::show(this, myProfilePanelText(key));
}

QCoro::Task<void> MyProfilePanel::changeAvatar()
{
    // A second change is refused while an upload runs; the badge shows it as busy for that time.
    if (m_avatarUploading || !m_session)
        co_return;
    const ProfileHooks &hooks = hooksOf<ProfileHooks>(this);
    if (!hooks.pickImage)
        co_return;
    QPointer<MyProfilePanel> guard(this);
    QCoro::Task<std::optional<PickedImage>> picking = hooks.pickImage(this);
    const std::optional<PickedImage> picked = co_await picking;
    if (!picked || !guard)
        co_return;
    QByteArray bytes = picked->bytes;
    // Bytes delivered by the picker are used directly; the file is read only when there are none
    // and a path is given.
    if (bytes.isEmpty() && !picked->path.isEmpty()) {
        const QString path = picked->path;
        // Reading happens on a worker thread to keep the window responsive. The lambda owns a copy
        // of the path, so it does not depend on the panel, which may be closed before the read
        // ends.
        QFuture<std::optional<QByteArray>> reading = QtConcurrent::run([path] { return readFile(path); });
        const std::optional<QByteArray> read = co_await reading;
        if (!guard)
            co_return;
        bytes = read.value_or(QByteArray());
    }
    // An unreadable file and an empty one both arrive here as no bytes and end the change without
    // a message.
    if (bytes.isEmpty())
        co_return;
    QCoro::Task<std::optional<QByteArray>> cropping = showAvatarCropDialog(this, bytes);
    const std::optional<QByteArray> jpeg = co_await cropping;
    if (!jpeg || !guard || !m_session)
        co_return;
    // The flag goes up only once a cropped picture is ready, and refresh turns it into the busy
    // badge.
    m_avatarUploading = true;
    refresh();
    const QByteArray cropped = *jpeg;
    QCoro::Task<bool> uploading = m_session->updateAvatarFromJpeg(cropped);
    const bool uploaded = co_await uploading;
    if (!guard)
        co_return;
    // Cleared after success and failure alike; otherwise the check at the top would refuse every
    // later change.
    m_avatarUploading = false;
    refresh();
    AppSnackBar::show(this, myProfilePanelText(uploaded ? "profile.avatarUpdated" : "profile.avatarFailed"));
}

QCoro::Task<void> MyProfilePanel::confirmLogout()
{
    QPointer<MyProfilePanel> guard(this);
    AppConfirmOptions options;
    options.confirmLabel = myProfilePanelText("quit.exit");
    options.confirmKey = QStringLiteral("my-profile-logout-confirm");
    options.tone = AppConfirmTone::Danger;
    QCoro::Task<std::optional<bool>> asking =
        showAppConfirmDialog(this, myProfilePanelText("profile.logout"), myProfilePanelText("profile.logoutConfirm"), options);
    const std::optional<bool> confirmed = co_await asking;
    // An answer of none is treated like a no. The session is tested as well, because it may have
    // gone while the question was open.
    if (!confirmed || !*confirmed || !guard || !m_session)
        co_return;
    co_await m_session->logout();
    // Logging out may already have closed the panel, so its frame is closed only if the guard
    // still holds.
    if (guard)
        ProfileWidgets::closeFrameOf(guard);
}

ProfileChromeDialogFrame *showMyProfileDialog(QWidget *context, ProfilePort &session)
{
    // The panel, with its first refresh done and its settings read begun, is complete before
    // openPanel receives it.
    return ProfileWidgets::openPanel(context, new MyProfilePanel(session), 400, 640);
}

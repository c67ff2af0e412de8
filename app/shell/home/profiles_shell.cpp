/*
 * Connects the profile screens to a window's session, moments, calls and image cache. The hooks
 * take a widget and find its window only when called, so one set of hooks can serve several
 * windows, and a widget without a window opens nothing. sessionFor gives the dialogs and the
 * contacts page the same port for a window. Hooks whose feature is not built in stay unset.
 */
#include "app/shell/home/profiles_shell.h"

#include "app/core/async/signal_wait.h"
#include "app/im/session/session_services.h"
#include "app/shell/home/group_screens.h"
#include "app/shell/home/home_shell.h"
#include "app/social/moments/friend_moments_panel.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/profile/friend_profile_panel.h"
#include "app/social/profile/my_profile_panel.h"
#include "app/social/profile/profile_hooks.h"
#include "app/social/profile/profile_port.h"
#include "app/ui/app_file_dialog.h"
#include "app/ui/app_folders.h"
#include "platform/window_context.h"
#ifdef QV_HAVE_CHAT_PAGE
#include "app/chat/chat_media_files.h"
#include "app/chat/pages/avatar_preview_page.h"
#include "app/media/media_cache.h"
#endif
#ifdef QV_HAVE_CALLS
#include "app/call/call_feature.h"
#endif
#ifdef QV_HAVE_CONTACTS_PAGE
#include "app/chat/contacts/contacts_profiles.h"
#include "app/social/profile/add_friend_dialog.h"
#include "app/social/profile/friend_profile_detail.h"
#include "app/social/profile/friend_requests_panel.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#endif

#include <QCoroSignal>
#include <QPointer>

namespace ProfilesShell {

namespace {

#ifdef QV_HAVE_CHAT_PAGE
// Gives the image source a type of its own to be stored under in the window context, so it is made
// once per window and lasts beyond the call that opens a preview.
struct ProfileImages
{
    MediaCacheImageSource images{MediaCache::instance()};
};
#endif

// One image file from the system's open dialog, without blocking the loop.
QCoro::Task<std::optional<PickedImage>> pickImage(QWidget *context)
{
    AppFileDialog::Request request;
    request.folder = AppFolders::pictures();
    request.filters = {AppFolders::imageFilter()};
    // The context is used only before the wait, so it may be destroyed while the dialog is open.
    QCoro::Task<QStringList> choosing = AppFileDialog::choose(context ? context->window() : nullptr, request);
    const QStringList files = co_await choosing;
    // Cancelling gives an empty list and so no image. Otherwise the first file is returned by its
    // path, with the bytes left empty.
    if (files.isEmpty())
        co_return std::nullopt;
    co_return PickedImage{QByteArray(), files.first()};
}

#ifdef QV_HAVE_CONTACTS_PAGE
// Opens the real profile and group screens for the contacts page. Window and session are held
// weakly, so this object may outlive both: panels then fall back to the basic ones, and dialogs do
// not open.
class ShellContactsProfiles : public BasicContactsProfiles
{
public:
    // The token is read from the session at each call, so a renewed one is picked up. It is empty
    // when the session or its user is gone.
    ShellContactsProfiles(WindowContext &window, ProfilePort &session)
        : BasicContactsProfiles([s = QPointer<ProfilePort>(&session)] {
            return s && s->user() ? s->user()->token : QString();
        })
        , m_window(&window)
        , m_session(&session)
    {
    }

    QWidget *groupInfoPanel(const QString &groupId, const QString &groupName, std::function<void()> onSendMessage,
                            std::function<void(QString)> onLocateMessage, QWidget *parent) override
    {
        if (!m_window)
            return BasicContactsProfiles::groupInfoPanel(groupId, groupName, std::move(onSendMessage),
                                                         std::move(onLocateMessage), parent);
        return GroupScreens::contactsPanel(*m_window, groupId, groupName, std::move(onSendMessage),
                                           std::move(onLocateMessage), parent);
    }

    void showAddFriendDialog(QWidget *context) override
    {
        // The leading :: is needed: without it the name would find this method, which takes one
        // argument, and not the free function.
        if (m_session)
            ::showAddFriendDialog(context, *m_session);
    }
    QCoro::Task<void> showFriendRequestsDialog(QWidget *context) override
    {
        if (!m_session)
            co_return;
        // Waits on the frame's closed signal, so a caller awaiting this task goes on after the
        // dialog and not as soon as it opens.
        QPointer<ProfileChromeDialogFrame> frame = ::showFriendRequestsDialog(context, *m_session);
        auto signalled = qv::signalOrGone(frame.data(), &ProfileChromeDialogFrame::closed);
        co_await signalled;
    }
    QWidget *friendProfileDetail(const FriendEntity &friendEntity, std::function<void(FriendEntity)> onMessage,
                                 std::function<void()> onDeleted, QWidget *parent) override
    {
        if (!m_session)
            return BasicContactsProfiles::friendProfileDetail(friendEntity, std::move(onMessage), std::move(onDeleted),
                                                              parent);
        // The callback is wrapped because calling an empty std::function throws; with the test, a
        // missing onMessage just does nothing.
        return new FriendProfileDetail(
            *m_session, friendEntity,
            [onMessage](const FriendEntity &f) {
                if (onMessage)
                    onMessage(f);
            },
            std::move(onDeleted), parent);
    }

private:
    QPointer<WindowContext> m_window;
    QPointer<ProfilePort> m_session;
};
#endif

} // namespace

#ifdef QV_HAVE_CONTACTS_PAGE
std::unique_ptr<ContactsProfiles> contactsProfiles(WindowContext &window)
{
    return std::make_unique<ShellContactsProfiles>(window, sessionFor(window));
}
#endif

ProfilePort &sessionFor(WindowContext &window)
{
    // The lambda may capture the window by reference because it is used during this call only. The
    // port is built on the moments controller's api, so asking for a profile session also brings
    // that controller into being.
    return window.ensure<SessionProfilePort>([&window] {
        return std::make_unique<SessionProfilePort>(SessionServices::forWindow(window),
                                                       MomentsController::instance(window).api());
    });
}

void addHomeHooks(HomeShellHooks &hooks)
{
    // Finds the window from the widget at the time of the call; a null result means there is no
    // session to show, so the dialog is left out.
    hooks.showMyProfile = [](QWidget *context) {
        if (WindowContext *window = WindowContext::of(context))
            showMyProfileDialog(context, sessionFor(*window));
    };
    hooks.showFriendProfile = [](QWidget *context, const FriendEntity &friendEntity,
                                 std::function<void(const FriendEntity &)> onOpenConversation) {
        if (WindowContext *window = WindowContext::of(context))
            showFriendProfileDialog(context, sessionFor(*window), friendEntity, std::move(onOpenConversation));
    };
}

ProfileHooks profileHooks()
{
    ProfileHooks hooks;
    // The one hook that needs no window context, since the file dialog works without a session.
    hooks.pickImage = pickImage;
    hooks.showUserMoments = [](QWidget *context, QString name, QString uid) {
        if (WindowContext *window = WindowContext::of(context))
            showFriendMomentsDialog(context, MomentsController::instance(*window), name, uid);
    };
#ifdef QV_HAVE_CHAT_PAGE
    hooks.showAvatarPreview = [](QWidget *context, QString token, QString file, QString name, QString uid) {
        WindowContext *window = WindowContext::of(context);
        if (!window)
            return;
        ProfileImages &images = window->ensure<ProfileImages>([] { return std::make_unique<ProfileImages>(); });
        AvatarPreviewPage::show(context, token, file, name, uid, images.images);
    };
#endif
#ifdef QV_HAVE_CALLS
    hooks.startCall = [](QWidget *context, QString name, QString uid, bool video) {
        WindowContext *window = WindowContext::of(context);
        if (!window)
            return;
        // A window without a call controller starts no call. The last argument is 1 for a video
        // call and 0 for one without video.
        if (CallController *calls = CallFeature::controllerFor(*window))
            CallActions::start(context, *calls, name, uid, video ? 1 : 0);
    };
#endif
    return hooks;
}

} // namespace ProfilesShell

// The one place where the home shell's destination pages are made when no
// factory is registered for them: the pages that exist, else a placeholder
// named after the destination.
#include "app/core/l10n/app_strings.h"
#include "app/shell/home/group_screens.h"
#include "app/shell/home/home_shell.h"
#include "app/shell/home/live_meeting_host.h"
#include "app/shell/home/placeholder_page.h"
#include "app/shell/settings/settings_page.h"

#include "platform/window_context.h"

#ifdef QV_HAVE_WALLET_PAGES
#include "app/shell/windows/dapp_windows.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/host/wallet_assets_page.h"
#endif
#ifdef QV_HAVE_FAVORITES_PAGE
#include "app/chat/favorites/favorites_page.h"
#endif
#ifdef QV_HAVE_CHATS_PANE
#include "app/chat/conversations/chats_pane.h"
#include "app/chat/conversations/chats_port.h"
#include "app/chat/search/chat_search_dialog.h"
#endif
#ifdef QV_HAVE_CONTACTS_PAGE
#include "app/chat/contacts/contacts_page.h"
#include "app/chat/contacts/contacts_profiles.h"
#include "app/shell/home/profiles_shell.h"
#endif
#ifdef QV_HAVE_CHAT_PAGE
#include "app/chat/chat_media_files.h"
#include "app/chat/chat_page/chat_page.h"
#include "app/chat/pages/desktop_video_player_page.h"
#include "app/chat/pages/image_viewer_page.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "app/media/media_cache.h"
#ifdef QV_HAVE_CALLS
#include "app/call/call_feature.h"
#endif
#endif

#ifdef QV_HAVE_DAPP_CENTER
#include "app/im/session/session_services.h"
#include "app/shell/windows/dapp_windows.h"
#include "app/shell/windows/desktop_windows.h"
#include "app/web3/center/dapp_center_page.h"
#include "app/web3/center/dapp_center_port.h"
#include "app/web3/dapp/dapp_api.h"
#include "app/web3/window/dapp_window_launcher.h"
#endif

#include <QPointer>

namespace {

// Serves only the placeholders made in defaultPage(). The switch has no default, so a compiler
// that checks enum switches can point out a destination added without a route; the empty string
// below covers a value outside the enum.
QString routeOf(HomeShell::Destination destination)
{
    switch (destination) {
    case HomeShell::Destination::ChatList:
        return QStringLiteral("chats");
    case HomeShell::Destination::Chat:
        return QStringLiteral("chat");
    case HomeShell::Destination::Contacts:
        return QStringLiteral("contacts");
    case HomeShell::Destination::Live:
        return QStringLiteral("live");
    case HomeShell::Destination::Moments:
        return QStringLiteral("moments");
    case HomeShell::Destination::Apps:
        return QStringLiteral("dapp");
    case HomeShell::Destination::Assets:
        return QStringLiteral("assets");
    case HomeShell::Destination::Favorites:
        return QStringLiteral("favorites");
    case HomeShell::Destination::Settings:
        return QStringLiteral("settings");
    }
    return {};
}

// Gives the string key that defaultPage() turns into a placeholder's title. Chat has no case
// because its placeholder is titled with the conversation instead. A new destination needs its own
// case here, or its placeholder would carry the settings label.
QString navKeyOf(HomeShell::Destination destination)
{
    switch (destination) {
    case HomeShell::Destination::ChatList:
        return QStringLiteral("nav.chats");
    case HomeShell::Destination::Contacts:
        return QStringLiteral("nav.contacts");
    case HomeShell::Destination::Live:
        return QStringLiteral("nav.live");
    case HomeShell::Destination::Moments:
        return QStringLiteral("nav.moments");
    case HomeShell::Destination::Apps:
        return QStringLiteral("nav.apps");
    case HomeShell::Destination::Assets:
        return QStringLiteral("nav.assets");
    case HomeShell::Destination::Favorites:
        return QStringLiteral("nav.favorites");
    default:
        return QStringLiteral("nav.settings");
    }
}

#ifdef QV_HAVE_CHATS_PANE
// The conversation list over the window's chats port: a click selects (the
// tab stays), the search entry opens the history search, which locates.
QWidget *chatsPane(const HomeShell::PageArgs &args)
{
    // Null, for want of a window or of a port on it, sends defaultPage() on to the "chats"
    // placeholder.
    ChatsPort *port = args.window ? ChatsPort::of(*args.window) : nullptr;
    if (!port)
        return nullptr;
    auto *pane = new ChatsPane(*port);
    HomeShell *shell = args.shell;
    // The search handler runs long after this function has returned, so it holds the port weakly
    // and does nothing once the port is gone.
    QPointer<ChatsPort> portGuard(port);
    QObject::connect(pane, &ChatsPane::openConversation, shell, &HomeShell::selectConversation);
    QObject::connect(pane, &ChatsPane::openSearch, shell, [shell, portGuard] {
        if (portGuard)
            showChatSearchDialog(shell, *portGuard, [shell](const Conversation &c, const QString &fingerprint) {
                shell->locateMessage(c, fingerprint);
            });
    });
    // With the pane as context object the connection ends when the pane is destroyed, so a
    // selection made later never reaches a deleted pane.
    QObject::connect(shell, &HomeShell::selectionChanged, pane,
                     [shell, pane] { pane->setSelected(shell->state().selectedConversation()); });
    // The signal reports only later changes; a pane made while a conversation is already open
    // needs this first call to mark it.
    pane->setSelected(shell->state().selectedConversation());
    return pane;
}
#endif

#ifdef QV_HAVE_CHAT_PAGE
// The media files the chat pages' viewers read, over the process's media cache.
struct ShellMediaFiles
{
    // Must stay declared before files, whose initializer takes it: members are built in
    // declaration order and destroyed in reverse, so images exists for the whole life of files.
    MediaCacheImageSource images{MediaCache::instance()};
    ChatMediaFiles files{MediaCache::instance(), images};
};

// The open conversation's page, made once per chat page key: it opens at the
// message to locate, its profile action shows the friend's profile, its
// locate action locates through the shell, and pictures and short videos open
// in the chat viewers.
QWidget *chatPage(const HomeShell::PageArgs &args)
{
    const std::optional<Conversation> &conversation = args.shell->state().selectedConversation();
    // Without an open conversation there is nothing to build the page from; null leads
    // defaultPage() to the chat placeholder with an empty title.
    if (!args.window || !conversation)
        return nullptr;
    WindowContext *window = args.window;
    SessionServices &session = SessionServices::forWindow(*window);
    // The conversation and the fingerprint are handed over only here. A later locate request in
    // the same conversation reaches the user because HomeShellState raises its open count, which
    // changes the chat page key and so calls for another page.
    auto *page = new ChatPage(window, session, *conversation, args.shell->state().locateFingerprint());
    HomeShell *shell = args.shell;
    // Tested once, when the page is made: without the hook the page's action stays unset, and a
    // hook given later reaches only pages made after it.
    if (shell->hooks().showFriendProfile)
        page->onOpenFriendProfile = [shell](const FriendEntity &f) { shell->showFriendProfile(f); };
#ifdef QV_HAVE_CHATS_PANE
    // The header's search: the chat search dialog within this conversation.
    page->onOpenSearch = [page, window, shell](const Conversation &c) {
        // The port is looked up at each search, so the search does nothing while the window has
        // none. The last argument, c, is what confines the dialog to this conversation.
        if (ChatsPort *port = ChatsPort::of(*window))
            showChatSearchDialog(page, *port, [shell](const Conversation &at, const QString &fingerprint) {
                shell->locateMessage(at, fingerprint);
            }, c);
    };
#endif
    page->onLocateMessage = [shell](const Conversation &c, const QString &fingerprint) {
        shell->locateMessage(c, fingerprint);
    };
    // The object is kept by the window, not by this function, because the image handler below
    // captures files by reference and uses it after the return.
    ChatMediaFiles &files = window->ensure<ShellMediaFiles>([] { return std::make_unique<ShellMediaFiles>(); }).files;
    QPointer<SessionServices> sessionGuard(&session);
    page->onOpenImages = [page, sessionGuard, &files](const QList<ChatMessage> &images, int index) {
        // The user is read when pictures are opened, not when the page is made, so the viewer gets
        // the uid and token of that moment, and nothing opens without a session or a signed-in
        // user.
        if (!sessionGuard || !sessionGuard->user())
            return;
        ImageViewerPage::open(page, images, index, sessionGuard->user()->userUid, sessionGuard->user()->token, files);
    };
    page->onOpenVideo = [page](const VideoOpenRequest &request) {
        DesktopVideoPlayerPage::open(page, request.url, request.title, request.extension);
    };
    // The group panels: shared pictures and videos open in the chat viewers, DApp cards in their windows.
    QPointer<WindowContext> groupWindow(window);
    // Made once and copied into both group handlers, so neither depends on this local variable
    // after the return.
    const GroupShareOpener opener = GroupScreens::openerFor(*window);
    page->onOpenGroupInfo = [page, groupWindow, shell, opener](const QString &gid, const QString &title) {
        // Copied when the panel opens: a message located from the panel belongs to this
        // conversation, whatever the shell has selected by then.
        const Conversation conversation = page->conversation();
        if (groupWindow)
            GroupScreens::openGroupInfo(page, *groupWindow, gid, title, [shell, conversation](const QString &fp) {
                shell->locateMessage(conversation, fp);
            }, opener);
    };
    page->onOpenGroupShare = [page, groupWindow, shell, opener](const QString &gid, const QString &title,
                                                                bool isOwner) {
        const Conversation conversation = page->conversation();
        if (groupWindow)
            GroupScreens::openGroupShare(page, *groupWindow, gid, title, isOwner, std::nullopt,
                                         [shell, conversation](const QString &fp) {
                                             shell->locateMessage(conversation, fp);
                                         }, opener);
    };
#ifdef QV_HAVE_CALLS
    QPointer<WindowContext> windowGuard(window);
    page->onCall = [page, windowGuard](bool video, const QString &peerUid, const QString &peerName) {
        if (!windowGuard)
            return;
        // The controller is asked for at each call, and without one the action does nothing. The
        // last argument of start() is 1 for a video call and 0 otherwise.
        if (CallController *calls = CallFeature::controllerFor(*windowGuard))
            CallActions::start(page, *calls, peerName, peerUid, video ? 1 : 0);
    };
#endif
    return page;
}
#endif

#ifdef QV_HAVE_CONTACTS_PAGE
// Both signals go straight to the shell. Unlike a click in the chats pane, which keeps the tab,
// opening a conversation from here uses openConversation(), which also moves to Chats. Without a
// window the result is null and the placeholder is shown.
QWidget *contactsPage(const HomeShell::PageArgs &args)
{
    if (!args.window)
        return nullptr;
    auto *page = new ContactsPage(args.window, ProfilesShell::contactsProfiles(*args.window));
    QObject::connect(page, &ContactsPage::openConversation, args.shell, &HomeShell::openConversation);
    QObject::connect(page, &ContactsPage::locateMessage, args.shell, &HomeShell::locateMessage);
    return page;
}
#endif

#ifdef QV_HAVE_DAPP_CENTER
// The DApp tab over the window's DApp API: the session's product token and IM
// credentials, DApp windows opened through the window registry, and its
// closing windows reloading the authorizations.
QWidget *dappCenterPage(const HomeShell::PageArgs &args)
{
    if (!args.window)
        return nullptr;
    WindowContext *window = args.window;
    // The providers bound below are kept by the window's API object and can be called after the
    // session has ended, so they hold it weakly and answer nullopt then.
    QPointer<SessionServices> session(&SessionServices::forWindow(*window));
    DappApi &api = DappApi::instance(*window);
    // The token is fetched from the session at each request instead of being stored here, so a
    // renewed token is used without binding again.
    api.bindTokenProvider([session] { return session ? session->signIn().quorvexJwt() : std::nullopt; });
    api.bindImCredentialProvider(
        [session]() -> std::optional<QString> {
            return session && session->user() ? std::optional(session->user()->token) : std::nullopt;
        },
        [session]() -> std::optional<QString> {
            return session && session->user() ? std::optional(session->user()->userUid) : std::nullopt;
        });
    DappApiCenterPort &port = window->ensure<DappApiCenterPort>([&api, session] {
        // The predicate asks the session each time it is called, and answers true once the session
        // is gone.
        return std::make_unique<DappApiCenterPort>(api, [session] { return !session || session->signIn().walletFeaturesEnabled(); });
    });
    // Opening through the registry and the reload after a window closes are set up only where the
    // window has a registry; otherwise port.open is left as it was.
    if (DesktopWindows *windows = window->find<DesktopWindows>()) {
        QPointer<DesktopWindows> guard(windows);
        port.open = [guard](QWidget *context, DappInfo dapp) -> QCoro::Task<bool> {
            // The window's launcher (installed with the registry) checks and opens.
            auto *launcher = dynamic_cast<DappWindowLauncher *>(&DappLauncher::of(context));
            // The cast gives null when the launcher found for the context is of another type. The
            // registry then opens the window itself, and a non-empty result counts as opened; a
            // registry destroyed meanwhile gives false.
            if (launcher) {
                const bool opened = co_await launcher->open(context, dapp);
                co_return opened;
            }
            co_return guard && !guard->openDappWindow(dapp.toJson()).isEmpty();
        };
        // The port and the registry outlive the page, and this function runs again for each new
        // page. Without the unique connection, making the page three times would notify the port
        // three times for one closed window. Qt can detect the duplicate only because the slot is
        // a member function, not a lambda.
        QObject::connect(windows, &DesktopWindows::dappWindowClosedTickChanged, &port,
                         &DappCenterPort::notifyDappWindowClosed, Qt::UniqueConnection);
    }
    return new DappCenterPage(port);
}
#endif

} // namespace

// Works in two steps. First the area's own page is tried, as far as it is built in; a null result
// is no error but falls through to the switch, which returns a page for every destination. For
// example, a chats pane without a port ends as the placeholder with route "chats" and the label of
// "nav.chats". For Chat, args.shell must not be null.
QWidget *HomeShell::defaultPage(Destination destination, const PageArgs &args)
{
    QWidget *page = nullptr;
#ifdef QV_HAVE_CHATS_PANE
    if (destination == Destination::ChatList)
        page = chatsPane(args);
#endif
#ifdef QV_HAVE_CONTACTS_PAGE
    if (destination == Destination::Contacts)
        page = contactsPage(args);
#endif
#ifdef QV_HAVE_CHAT_PAGE
    if (destination == Destination::Chat)
        page = chatPage(args);
#endif
    if (destination == Destination::Live)
        page = LiveMeetingHost::livePane(args.window);
#ifdef QV_HAVE_DAPP_CENTER
    if (destination == Destination::Apps)
        page = dappCenterPage(args);
#endif
#ifdef QV_HAVE_WALLET_PAGES
    // The wallet host belongs to a window, so a shell without one shows the Assets placeholder.
    if (destination == Destination::Assets && args.window)
    {
        qv::wallet::WalletHost &host = qv::wallet::walletHostFor(*args.window);
        // The wallet browser of the Assets tab (Swap, Buy, dapp:// links).
        DappWindows::installWalletBrowser(*args.window, host, true);
        page = qv::wallet::createWalletAssetsPage(&host);
    }
#endif
    if (page)
        return page;
    switch (destination) {
    case Destination::Settings:
        // Settings also works in a shell without a window: the page is then built from the session
        // in args.
        return args.window ? new SettingsPage(args.window) : new SettingsPage(nullptr, args.session);
#ifdef QV_HAVE_FAVORITES_PAGE
    // When the favorites page is not built in, this case disappears and Favorites lands in the
    // default branch.
    case Destination::Favorites:
        return new FavoritesPage(args.window);
#endif
    // Reached when the chat page is not built in or chatPage() returned null. The title is the
    // open conversation's, or empty without one.
    case Destination::Chat: {
        const std::optional<Conversation> &c = args.shell->state().selectedConversation();
        return new PlaceholderPage(routeOf(destination), c ? c->title : QString());
    }
    default:
        return new PlaceholderPage(routeOf(destination), AppStrings::s(navKeyOf(destination)));
    }
}

// The one place where the home shell's destination pages are made when no
// factory is registered for them: the pages that exist, else a placeholder
// named after the destination.
#include "app/core/l10n/app_strings.h"
#include "app/ui/windows/home_shell.h"
#include "app/ui/windows/placeholder_page.h"
#include "app/ui/windows/settings_page.h"

#ifdef QV_HAVE_FAVORITES_PAGE
#include "app/chat/favorites/favorites_page.h"
#endif

namespace {

// Gives the route name that a placeholder page is made with. The switch has no default, so the
// compiler can warn when a new destination gets no route; the empty string after it is reached
// only by a value outside the listed cases.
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

// Gives the string table key of a destination's title. Chat has no key of its own and would get
// "nav.settings" through the default, so defaultPage() has to handle it in a case before its own
// default, where it uses the conversation's title instead.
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

} // namespace

// Each call allocates a new page, which the caller has to place and own.
QWidget *HomeShell::defaultPage(Destination destination, const PageArgs &args)
{
    switch (destination) {
    case Destination::Settings:
        // Without a window the settings page is given the session directly.
        return args.window ? new SettingsPage(args.window) : new SettingsPage(nullptr, args.session);
#ifdef QV_HAVE_FAVORITES_PAGE
    // When the macro is not defined this case is gone, and the default below makes a placeholder
    // titled from "nav.favorites".
    case Destination::Favorites:
        return new FavoritesPage(args.window);
#endif
    case Destination::Chat: {
        // args.shell must not be null for this destination. With no conversation selected the
        // title is empty.
        const std::optional<Conversation> &c = args.shell->state().selectedConversation();
        return new PlaceholderPage(routeOf(destination), c ? c->title : QString());
    }
    default:
        return new PlaceholderPage(routeOf(destination), AppStrings::s(navKeyOf(destination)));
    }
}

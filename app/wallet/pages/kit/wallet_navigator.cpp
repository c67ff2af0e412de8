/*
 * Keeps a stack of routes whose index 0 is the home, and lays their widgets out to match. Routes
 * are added by setHome() and pushRoute(); push() wraps the latter in a coroutine that sleeps on a
 * latch until the route's result handler runs. pop(), finish() and popUntil() all end in
 * removeAt(), which takes the route off, lays out the rest, emits the signals and then delivers
 * the result. The observer at the end derives its page count from those signals.
 */
#include "app/wallet/pages/kit/wallet_navigator.h"

#include "app/wallet/pages/kit/wallet_phone_stage.h"
#include "app/wallet/services/network/await_latch.h"

#include <QResizeEvent>

#include <memory>

namespace qv::wallet {

WalletNavigator::WalletNavigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wallet-navigator"));
}

WalletNavigator::~WalletNavigator()
{
    // Whoever waits on a route gets "closed without a result".
    const QList<Route> routes = m_routes;
    // The stack is emptied before the handlers run, so one that calls back into pop() or finish()
    // finds no route and gets false.
    m_routes.clear();
    for (const Route &r : routes)
        if (r.onResult)
            r.onResult(QVariant());
}

WalletNavigator *WalletNavigator::of(const QWidget *widget)
{
    for (QWidget *w = const_cast<QWidget *>(widget); w; w = w->parentWidget())
        if (auto *nav = qobject_cast<WalletNavigator *>(w))
            return nav;
    return nullptr;
}

void WalletNavigator::setHome(QWidget *home, const QString &name)
{
    Route route;
    route.widget = home;
    route.shown = home;
    route.kind = RouteKind::Page;
    route.name = name;
    home->setParent(this);
    if (m_routes.isEmpty()) {
        m_routes.append(route);
    } else {
        // Replacing the home keeps the routes above it. Setting the same widget again must not
        // delete it.
        if (m_routes.first().widget && m_routes.first().widget != home)
            m_routes.first().widget->deleteLater();
        m_routes[0] = route;
    }
    home->show();
    relayout();
    emit routePushed(home, true);
    emit stackChanged();
}

QWidget *WalletNavigator::home() const
{
    return m_routes.isEmpty() ? nullptr : m_routes.first().widget.data();
}

QCoro::Task<QVariant> WalletNavigator::push(QWidget *widget, RouteKind kind, QString name)
{
    struct Slot
    {
        QVariant value;
        AwaitLatch latch;
    };
    // The handler in the route and this coroutine share the slot, so it lives as long as either
    // needs it.
    auto slot = std::make_shared<Slot>();
    pushRoute(widget, kind, name, [slot](const QVariant &v) {
        // The value goes in before the latch opens, because the waiter reads it on resuming.
        slot->value = v;
        slot->latch.open();
    });
    AwaitLatch latch = slot->latch;
    co_await latch;
    co_return slot->value;
}

void WalletNavigator::pushRoute(QWidget *widget, RouteKind kind, const QString &name, ResultHandler onResult)
{
    // Without a widget nothing is pushed, but the handler still runs, so a caller waiting on the
    // result is not left hanging.
    if (!widget) {
        if (onResult)
            onResult(QVariant());
        return;
    }
    Route route;
    route.widget = widget;
    route.kind = kind;
    route.name = name;
    route.onResult = std::move(onResult);
    // The first route is never framed: with an empty stack there is no home for a stage to lie
    // over.
    if (kind == RouteKind::Page && m_phoneStage && !m_routes.isEmpty()) {
        QPointer<WalletNavigator> self(this);
        QPointer<QWidget> page(widget);
        route.shown = new WalletPhoneStage(widget, [self] {
            if (self)
                self->pop();
        }, this);
    } else {
        widget->setParent(this);
        route.shown = widget;
    }
    m_routes.append(route);
    route.shown->show();
    route.shown->raise();
    relayout();
    if (kind == RouteKind::Page)
        widget->setFocus();
    emit routePushed(widget, kind == RouteKind::Page);
    emit stackChanged();
}

bool WalletNavigator::pop(const QVariant &result)
{
    if (m_routes.size() <= 1)
        return false;
    removeAt(int(m_routes.size()) - 1, result);
    return true;
}

bool WalletNavigator::finish(QWidget *widget, const QVariant &result)
{
    const int index = indexOf(widget);
    // Covers both an unknown widget (-1) and the home (0), which cannot be finished.
    if (index <= 0)
        return false;
    removeAt(index, result);
    return true;
}

void WalletNavigator::popUntil(const QString &name)
{
    // The stack is read afresh each round, as the handlers run by removeAt() may change it. With
    // "/", "/a" and an unnamed popup, popUntil("/a") removes just the popup; a name not on the
    // stack leaves only the home.
    while (m_routes.size() > 1 && m_routes.last().name != name)
        removeAt(int(m_routes.size()) - 1, QVariant());
}

int WalletNavigator::pageDepth() const
{
    int n = 0;
    for (const Route &r : m_routes)
        n += r.kind == RouteKind::Page ? 1 : 0;
    return n;
}

QWidget *WalletNavigator::topWidget() const
{
    return m_routes.isEmpty() ? nullptr : m_routes.last().widget.data();
}

QWidget *WalletNavigator::topPage() const
{
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it)
        if (it->kind == RouteKind::Page)
            return it->widget;
    return nullptr;
}

QString WalletNavigator::topName() const
{
    return m_routes.isEmpty() ? QString() : m_routes.last().name;
}

bool WalletNavigator::contains(const QWidget *widget) const
{
    return indexOf(widget) >= 0;
}

int WalletNavigator::indexOf(const QWidget *widget) const
{
    // Compares with the pushed widget, so a framed page is found by the page itself and not by its
    // stage.
    for (int i = 0; i < m_routes.size(); ++i)
        if (m_routes[i].widget == widget)
            return i;
    return -1;
}

void WalletNavigator::removeAt(int index, const QVariant &result)
{
    // Taken off first, so that slots and the handler see the stack without this route.
    const Route route = m_routes.takeAt(index);
    if (route.shown) {
        route.shown->hide();
        // Deletion is deferred because the call often comes from an event handler inside this very
        // widget; the pointer also stays usable for routePopped below.
        route.shown->deleteLater();
    }
    if (route.widget && route.widget != route.shown)
        route.widget->deleteLater();
    relayout();
    emit routePopped(route.widget, route.kind == RouteKind::Page);
    emit stackChanged();
    // Runs last and uses only the local copy, since the handler may push, pop or even destroy the
    // navigator.
    if (route.onResult)
        route.onResult(result);
}

void WalletNavigator::relayout()
{
    int topPageIndex = -1;
    for (int i = 0; i < m_routes.size(); ++i)
        if (m_routes[i].kind == RouteKind::Page)
            topPageIndex = i;
    // With home, page A, a popup and page B, the top page index is 3 and the first three are
    // hidden, though they keep their state. With the phone stage on, the home shows too, while A
    // stays hidden. Raising in ascending order makes the stacking follow the route order.
    for (int i = 0; i < m_routes.size(); ++i) {
        QWidget *w = m_routes[i].shown;
        if (!w)
            continue;
        w->setGeometry(rect());
        bool visible = i >= topPageIndex;
        // The home stays visible under a phone stage.
        if (i == 0 && m_phoneStage)
            visible = true;
        w->setVisible(visible);
        if (visible)
            w->raise();
    }
}

void WalletNavigator::resizeEvent(QResizeEvent *)
{
    relayout();
}

WalletNavPopObserver::WalletNavPopObserver(WalletNavigator *navigator, QObject *parent) : QObject(parent)
{
    if (!navigator)
        return;
    connect(navigator, &WalletNavigator::routePushed, this, [this](QWidget *, bool isPage) { didPush(isPage); });
    connect(navigator, &WalletNavigator::routePopped, this, [this](QWidget *, bool isPage) { didPop(isPage); });
    // Counts the pages pushed before the observer existed. Nobody can be connected to
    // canPopChanged yet, so an owner must read canPop() once for the starting value.
    m_depth = navigator->pageDepth();
    sync();
}

void WalletNavPopObserver::didPush(bool isPage)
{
    if (isPage)
        ++m_depth;
    sync();
}

void WalletNavPopObserver::didPop(bool isPage)
{
    if (isPage && m_depth > 0)
        --m_depth;
    sync();
}

void WalletNavPopObserver::didReplace(bool oldIsPage, bool newIsPage)
{
    // Both changes are made before the one sync(): replacing a page at depth 2 goes 2, 1, 2 and
    // emits nothing.
    if (oldIsPage && m_depth > 0)
        --m_depth;
    if (newIsPage)
        ++m_depth;
    sync();
}

void WalletNavPopObserver::sync()
{
    // The home is one page, so going from 1 to 2 emits true, from 2 to 3 nothing, and back to 1
    // false.
    const bool canPop = m_depth > 1;
    if (canPop == m_canPop)
        return;
    m_canPop = canPop;
    emit canPopChanged(canPop);
}

} // namespace qv::wallet

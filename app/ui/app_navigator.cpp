/*
 * Keeps a stack of routes as child widgets and shows the topmost page with the popups above it.
 * pushRoute() appends a route; pop(), finish(), popUntil() and closeRouteOf() all end in
 * removeAt(), which hides, deletes and answers the route in one place. After a change relayout()
 * sets geometry, visibility and stacking before the signals go out. Index 0 is the home, which
 * none of these closing calls removes.
 */
#include "app/ui/app_navigator.h"

#include <QResizeEvent>

AppNavigator::AppNavigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-navigator"));
}

AppNavigator::~AppNavigator()
{
    // Whoever waits on a route gets "closed without a result".
    const QList<Route> routes = m_routes;
    // Emptied before the handlers run, so a handler that asks this navigator finds no routes; the
    // loop works on the copy.
    m_routes.clear();
    for (const Route &r : routes)
        if (r.onResult)
            r.onResult(QVariant());
}

AppNavigator *AppNavigator::of(const QWidget *widget)
{
    for (QWidget *w = const_cast<QWidget *>(widget); w; w = w->parentWidget())
        if (auto *nav = qobject_cast<AppNavigator *>(w))
            return nav;
    return nullptr;
}

void AppNavigator::setHome(QWidget *home, const QString &name)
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
        // Only the home is replaced; routes above it stay. Setting the same widget again must not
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

QWidget *AppNavigator::home() const
{
    return m_routes.isEmpty() ? nullptr : m_routes.first().widget.data();
}

void AppNavigator::pushRoute(QWidget *widget, RouteKind kind, const QString &name, ResultHandler onResult)
{
    // Nothing is pushed, but the handler is still answered, so a caller waiting for the result
    // does not hang.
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
    if (kind == RouteKind::Page && m_stage && !m_routes.isEmpty()) {
        // The stage keeps this closure and may call it late, so it holds a guarded pointer instead
        // of a bare one.
        QPointer<AppNavigator> self(this);
        route.shown = m_stage(widget, [self] {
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

bool AppNavigator::pop(const QVariant &result)
{
    if (m_routes.size() <= 1)
        return false;
    removeAt(int(m_routes.size()) - 1, result);
    return true;
}

bool AppNavigator::finish(QWidget *widget, const QVariant &result)
{
    const int index = indexOf(widget);
    // Covers both -1, a widget that is no route here, and 0, the home.
    if (index <= 0)
        return false;
    removeAt(index, result);
    return true;
}

void AppNavigator::popUntil(const QString &name)
{
    while (m_routes.size() > 1 && m_routes.last().name != name)
        removeAt(int(m_routes.size()) - 1, QVariant());
}

bool AppNavigator::closeRouteOf(QWidget *inside, const QVariant &result)
{
    AppNavigator *nav = of(inside);
    if (!nav)
        return false;
    // Climbs from the inner widget to the navigator and stops at the first pushed widget. Inside
    // the home this gives false, because finish() refuses index 0.
    for (QWidget *w = inside; w && w != nav; w = w->parentWidget()) {
        if (nav->contains(w))
            return nav->finish(w, result);
    }
    return false;
}

int AppNavigator::pageDepth() const
{
    int n = 0;
    for (const Route &r : m_routes)
        n += r.kind == RouteKind::Page ? 1 : 0;
    return n;
}

QWidget *AppNavigator::topWidget() const
{
    return m_routes.isEmpty() ? nullptr : m_routes.last().widget.data();
}

QWidget *AppNavigator::topPage() const
{
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it)
        if (it->kind == RouteKind::Page)
            return it->widget;
    return nullptr;
}

QString AppNavigator::topName() const
{
    return m_routes.isEmpty() ? QString() : m_routes.last().name;
}

bool AppNavigator::contains(const QWidget *widget) const
{
    return indexOf(widget) >= 0;
}

int AppNavigator::indexOf(const QWidget *widget) const
{
    // Compares with the pushed widget, not with the stage around it.
    for (int i = 0; i < m_routes.size(); ++i)
        if (m_routes[i].widget == widget)
            return i;
    return -1;
}

// The route leaves the stack first and its handler runs last, so the handler sees the new stack
// and may push again. The route is held in a local copy meanwhile.
void AppNavigator::removeAt(int index, const QVariant &result)
{
    const Route route = m_routes.takeAt(index);
    if (route.shown) {
        route.shown->hide();
        // Deferred, because the widget may be in the middle of the event that closed it.
        route.shown->deleteLater();
    }
    if (route.widget && route.widget != route.shown)
        route.widget->deleteLater();
    relayout();
    emit routePopped(route.widget, route.kind == RouteKind::Page);
    emit stackChanged();
    if (route.onResult)
        route.onResult(result);
}

void AppNavigator::relayout()
{
    // For home, page, page, popup the top page is index 2, so 2 and 3 are shown, and the home too
    // if a stage is set. A popup below the top page is hidden.
    int topPageIndex = -1;
    for (int i = 0; i < m_routes.size(); ++i)
        if (m_routes[i].kind == RouteKind::Page)
            topPageIndex = i;
    for (int i = 0; i < m_routes.size(); ++i) {
        QWidget *w = m_routes[i].shown;
        if (!w)
            continue;
        w->setGeometry(rect());
        bool visible = i >= topPageIndex;
        // The home stays visible under a page stage.
        if (i == 0 && m_stage)
            visible = true;
        w->setVisible(visible);
        // Raising from the bottom up makes the stacking order match the route order.
        if (visible)
            w->raise();
    }
}

void AppNavigator::resizeEvent(QResizeEvent *)
{
    relayout();
}

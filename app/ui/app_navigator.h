#pragma once

// A navigation stack of pages: a stack of routes over one home. A page route
// is a page; a popup route (sheet, dialog, loading layer) lies over the pages
// and counts as a route for popping, not as a page. Every route finishes with
// a result (a null QVariant when it was closed without one), handed to the
// pusher's callback.
//
// With a page stage set (the wallet's Assets tab), every page pushed above
// the home is shown inside the stage widget the factory makes, over the home,
// which stays visible; without one (a DApp window) the top page fills the
// navigator.
//
// Main thread.

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class AppNavigator : public QWidget
{
    Q_OBJECT
public:
    enum class RouteKind { Page, Popup };
    using ResultHandler = std::function<void(const QVariant &)>;

    explicit AppNavigator(QWidget *parent = nullptr);
    ~AppNavigator() override;
    Q_DISABLE_COPY(AppNavigator)

    // The nearest navigator above `widget` (or `widget` itself), or null.
    static AppNavigator *of(const QWidget *widget);

    // Makes the widget a page above the home is shown in; it takes the page
    // and calls `dismiss` for a press beside it.
    using PageStage = std::function<QWidget *(QWidget *page, std::function<void()> dismiss, QWidget *parent)>;
    void setPageStage(PageStage stage) { m_stage = std::move(stage); }
    bool hasPageStage() const { return bool(m_stage); }

    // The first route (never popped); `name` is its route name.
    void setHome(QWidget *home, const QString &name = QStringLiteral("/"));
    QWidget *home() const;

    // Pushes `widget` (the navigator takes it); `onResult` gets the result it
    // is popped with (also when the navigator goes away). A popup widget
    // covers the whole navigator and draws its own barrier.
    void pushRoute(QWidget *widget, RouteKind kind, const QString &name, ResultHandler onResult = {});

    // Pops the top route; false when only the home is left.
    bool pop(const QVariant &result = {});
    // Finishes the route of `widget` (a page or popup anywhere in the stack)
    // with `result`; false when it is no route of this navigator.
    bool finish(QWidget *widget, const QVariant &result = {});
    // Pops until the top route is named `name` or only the home is left.
    void popUntil(const QString &name);
    // Finishes the route (page, sheet or dialog) that holds `inside` on its
    // navigator with `result`; false when `inside` is in no route.
    static bool closeRouteOf(QWidget *inside, const QVariant &result = {});

    bool canPop() const { return m_routes.size() > 1; }
    int routeCount() const { return int(m_routes.size()); }
    // Page routes on the stack (the home counts as one).
    int pageDepth() const;
    QWidget *topWidget() const;
    QWidget *topPage() const;
    QString topName() const;
    // The route widget that holds `widget` (itself, or the page's stage).
    bool contains(const QWidget *widget) const;

signals:
    void routePushed(QWidget *widget, bool isPage);
    void routePopped(QWidget *widget, bool isPage);
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Route
    {
        QPointer<QWidget> widget; // what was pushed
        QPointer<QWidget> shown;  // what is laid out (the page's stage, or the widget)
        RouteKind kind = RouteKind::Page;
        QString name;
        ResultHandler onResult;
    };

    void removeAt(int index, const QVariant &result);
    void relayout();
    int indexOf(const QWidget *widget) const;

    QList<Route> m_routes;
    PageStage m_stage;
};

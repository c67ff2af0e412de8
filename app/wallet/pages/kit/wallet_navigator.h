#pragma once

// The nested navigator of the wallet screens: a stack of routes over one
// home. A page route is a wallet page; a popup route (sheet, dialog, loading
// layer) lies over the pages and counts as a route for popping, not as a page.
// Every route finishes with a result (a null QVariant when it was closed
// without one); push() hands it back to the caller.
//
// With the phone stage on (the Assets tab), every page pushed above the home
// is shown inside a WalletPhoneStage over the dimmed home; without it (a DApp
// window) the top page fills the navigator.
//
// Main thread.

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <QCoroTask>

#include <functional>

namespace qv::wallet {

class WalletNavigator : public QWidget
{
    Q_OBJECT
public:
    enum class RouteKind { Page, Popup };
    using ResultHandler = std::function<void(const QVariant &)>;

    explicit WalletNavigator(QWidget *parent = nullptr);
    ~WalletNavigator() override;
    Q_DISABLE_COPY(WalletNavigator)

    // The nearest navigator above `widget` (or `widget` itself), or null.
    static WalletNavigator *of(const QWidget *widget);

    void setPhoneStage(bool on) { m_phoneStage = on; }
    bool phoneStage() const { return m_phoneStage; }

    // The first route (never popped); `name` is its route name.
    void setHome(QWidget *home, const QString &name = QStringLiteral("/"));
    QWidget *home() const;

    // Pushes `widget` (the navigator takes it) and gives the result it is
    // popped with. A popup widget covers the whole navigator and draws its
    // own barrier.
    QCoro::Task<QVariant> push(QWidget *widget, RouteKind kind = RouteKind::Page, QString name = {});
    // The same with a callback (it also runs when the navigator goes away).
    void pushRoute(QWidget *widget, RouteKind kind, const QString &name, ResultHandler onResult = {});

    // Pops the top route; false when only the home is left.
    bool pop(const QVariant &result = {});
    // Finishes the route of `widget` (a page or popup anywhere in the stack)
    // with `result`; false when it is no route of this navigator.
    bool finish(QWidget *widget, const QVariant &result = {});
    // Pops until the top route is named `name` or only the home is left.
    void popUntil(const QString &name);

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
    bool m_phoneStage = false;
};

// Counts the page routes of a navigator (dialogs, sheets and popups are not
// pages): canPop is true while at least one page lies above the home.
class WalletNavPopObserver : public QObject
{
    Q_OBJECT
public:
    explicit WalletNavPopObserver(WalletNavigator *navigator, QObject *parent = nullptr);

    void didPush(bool isPage);
    void didPop(bool isPage);
    void didReplace(bool oldIsPage, bool newIsPage);

    bool canPop() const { return m_canPop; }
    int depth() const { return m_depth; }

signals:
    void canPopChanged(bool canPop);

private:
    void sync();

    int m_depth = 0;
    bool m_canPop = false;
};

} // namespace qv::wallet

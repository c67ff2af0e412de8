#pragma once

// The browser's page on the wallet's navigator: made on first use, pushed
// when the browser opens, switched between the browser view and the tab grid
// while pushed, popped when the browser closes.
//
// Main thread.

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace qv::web3 {

enum class BrowserPageIndex { browser = 0, tabs = 1 };

// The navigator the browser page is pushed on (the wallet's, in the window).
class BrowserNavigator
{
public:
    virtual ~BrowserNavigator() = default;
    // Shows `page` on top (not taken: the browser keeps it; null without a
    // page factory); `popped` runs when its route is gone.
    virtual void pushPage(QWidget *page, std::function<void()> popped) = 0;
    // Pops the top route.
    virtual void popPage() = 0;
};

class BrowserPages : public QObject
{
    Q_OBJECT
public:
    explicit BrowserPages(QObject *parent = nullptr);
    ~BrowserPages() override;

    // Without a navigator nothing is pushed.
    void setNavigator(BrowserNavigator *navigator) { m_navigator = navigator; }
    bool hasNavigator() const { return m_navigator != nullptr; }
    // Builds the page (set by whoever shows the browser; tests leave it).
    void setFactory(std::function<QWidget *()> factory) { m_factory = std::move(factory); }

    // The view the page shows.
    BrowserPageIndex index() const { return m_index; }
    void select(BrowserPageIndex index) { m_index = index; }
    bool isOpen() const { return m_open; }
    // The page once made, else null.
    QWidget *page() const { return m_page; }

    // Pushes the page, or has the pushed one show the selected view.
    void show();
    // Has the page show the selected view.
    void refresh() { emit switchRequested(); }
    // Pops the page while it is pushed.
    void close();

signals:
    // The page should show the view named by index().
    void switchRequested();

private:
    BrowserNavigator *m_navigator = nullptr;
    std::function<QWidget *()> m_factory;
    QPointer<QWidget> m_page;
    BrowserPageIndex m_index = BrowserPageIndex::browser;
    bool m_open = false;
};

} // namespace qv::web3

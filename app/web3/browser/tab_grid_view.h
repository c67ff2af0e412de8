#pragma once

// The wallet browser's tab grid: one card per tab (favicon, title, close,
// screenshot), the current one outlined; "Clear all", a new-tab button that
// leaves the browser, and "Complete".

#include <QWidget>

#include <functional>

class QGridLayout;
class QScrollArea;

namespace qv::web3 {

class BrowserController;
class WebViewTab;

class TabGridItem : public QWidget
{
    Q_OBJECT
public:
    TabGridItem(WebViewTab *tab, bool current, QWidget *parent = nullptr);
    bool isCurrent() const { return m_current; }
    WebViewTab *tab() const { return m_tab; }

signals:
    void tapped();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF closeRect() const;

    WebViewTab *m_tab;
    bool m_current;
};

class TabGridView : public QWidget
{
    Q_OBJECT
public:
    TabGridView(BrowserController *controller, std::function<void()> back, QWidget *parent = nullptr);

    void rebuild();
    QList<TabGridItem *> items() const;
    // The "Clear all" action (asks first).
    void clearAll();
    // Tests and tools: how "Clear all" asks (default: the app's confirmation dialog).
    void setConfirm(std::function<void(std::function<void(bool)>)> confirm) { m_confirm = std::move(confirm); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void closeOrBack();

    BrowserController *m_controller;
    std::function<void()> m_back;
    std::function<void(std::function<void(bool)>)> m_confirm;
    QWidget *m_body = nullptr;
    QGridLayout *m_grid = nullptr;
    QWidget *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace qv::web3

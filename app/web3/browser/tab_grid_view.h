#pragma once

// The wallet browser's tab grid: one card per tab (favicon, title, close,
// screenshot), the current one outlined; "Clear all", a new-tab button that
// leaves the browser, and "Complete".

#include "app/ui/app_tap_area.h"

#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QScrollArea;

namespace qv::web3 {

class BrowserController;
class WebViewTab;

class TabGridItem : public AppTapArea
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
    void paintContent(QPainter &p) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRectF closeRect() const;
    // A click on the close mark closes the tab; elsewhere, and from the
    // keyboard, it opens it.
    void activate();

    std::optional<QPointF> m_pressAt; // where the click's press began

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

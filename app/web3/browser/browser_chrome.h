#pragma once

// The browser view's bottom toolbar (back, forward, tab count, refresh, more)
// and its menu sheet (copy link, open in browser, shortcut, refresh, share,
// favourite).

#include "app/ui/app_tap_area.h"
#include "app/web3/browser/browser_style.h"

#include <QRectF>
#include <QVector>
#include <QWidget>

namespace qv::web3 {

class BrowserController;

// A round-cornered icon button drawn from the Material icon font.
class ChromeIconButton : public AppTapArea
{
    Q_OBJECT
public:
    ChromeIconButton(const QString &icon, int iconSize, QWidget *parent = nullptr);
    void setIcon(const QString &icon);
    void setColor(const QColor &color);
    // Greyed out and not clickable (nothing to go back or forward to).
    void setEnabledLook(bool enabled);

protected:
    void paintContent(QPainter &p) override;

private:
    QString m_icon;
    int m_iconSize;
    QColor m_color = Qt::black;
    bool m_enabledLook = true;
};

class BrowserToolBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = Web3Style::Browser::kToolBarHeight;

    explicit BrowserToolBar(BrowserController *controller, QWidget *parent = nullptr);
    // Queries back/forward and the tab count again.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BrowserController *m_controller;
    ChromeIconButton *m_back;
    ChromeIconButton *m_forward;
    QWidget *m_count;
    ChromeIconButton *m_refresh;
    ChromeIconButton *m_more;
};

// The menu sheet over the window of `context`.
void showBrowserMenuSheet(QWidget *context, BrowserController *controller);

} // namespace qv::web3

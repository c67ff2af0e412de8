#pragma once

// The wallet browser's page: the browser view of the current tab (its own app
// bar coloured after the page, the tabs' views and the bottom toolbar) or the
// tab grid. Both stay built, so switching never tears a tab's web view down.
// All state lives in the BrowserController; the page reads it and calls it.

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace qv::web3 {

class BrowserController;
class BrowserToolBar;
class TabGridView;
class WebViewTab;

// The browser view: app bar, the stack of tab views and the toolbar.
class BrowserWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BrowserWidget(BrowserController *controller, QWidget *parent = nullptr);

    // Recomputes the bar colour and shows the current tab.
    void updateState();
    QColor appBarColor() const { return m_barColor; }
    // Light bars (relative luminance above 0.5) take black text, others white.
    static bool isLight(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void layoutChildren();

    BrowserController *m_controller;
    QWidget *m_tabArea;
    BrowserToolBar *m_toolBar;
    QColor m_barColor;
    QList<QPointer<QWidget>> m_shownViews;
};

class BrowserPage : public QWidget
{
    Q_OBJECT
public:
    explicit BrowserPage(BrowserController *controller, QWidget *parent = nullptr);
    ~BrowserPage() override;

    // Shows the view the controller's pageIndex names.
    void switchPage();
    // The back action: grid -> browser view; else back in the tab, else close.
    void back();

    BrowserWidget *browserWidget() const { return m_browser; }
    TabGridView *tabGrid() const { return m_grid; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    BrowserController *m_controller;
    QStackedLayout *m_stack;
    BrowserWidget *m_browser;
    TabGridView *m_grid;
};

} // namespace qv::web3

#pragma once

// The view of one browser tab: the placeholder of a tab not loaded yet (a tap
// loads it), the web3 web view once it is, and a 2-pixel progress line while
// a page loads.

#include <QPointer>
#include <QWidget>

namespace qv::web3 {

class Web3WebView;
class WebViewTab;

class WebViewTabView : public QWidget
{
    Q_OBJECT
public:
    explicit WebViewTabView(WebViewTab *tab, QWidget *parent = nullptr);

    Web3WebView *web3WebView() const { return m_web3; }
    // Makes the web view when the tab left the idle state (once).
    void sync();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildWebView();

    WebViewTab *m_tab;
    QPointer<Web3WebView> m_web3;
    QWidget *m_progress = nullptr;
    bool m_built = false;
};

} // namespace qv::web3

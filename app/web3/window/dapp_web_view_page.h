#pragma once

// The page of a DApp window that shows a web DApp or an outside link: a
// title bar (back, icon, title and host, reload, the menu with the details,
// copy link and open in the browser, close), a progress line (looks:
// window_style.h) and one web view with a fixed desktop user agent. Catalogue DApps get the
// first-party bridge; outside links ("isolated browsing") get none: their
// pages reach no handler at all.
//
// Links of the product's own scheme are refused with a notice; tel:, mailto:
// and sms: links go to the desktop. Closing the page silences its web view
// before the window goes.
//
// Main thread.

#include "app/core/models/dapp_info.h"
#include "app/webview/web_view.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DappBridgeHost;
class DappJsBridge;
class DappNetworkIcon;
class QLabel;

namespace DappWindowRules {

// The fixed user agent of DApp windows (its last token is the product token).
QString userAgent();
// The host of a URL, "" when it does not parse.
QString hostOf(const QString &url);
// The page title, else the DApp's name, else "dapp.app".
QString title(const QString &pageTitle, const DappInfo &dapp);
// "name · host", the host alone, the name, or none (see the page's title bar).
std::optional<QString> subtitle(const QString &shownTitle, const DappInfo &dapp);

enum class Navigation { allow, productScheme, desktop };
// What a navigation to `url` does: the product's own links are refused,
// tel:/mailto:/sms: go to the desktop, the rest loads.
Navigation navigation(const QString &url);

} // namespace DappWindowRules

class DappWebViewPage : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Closes the DApp window (required in a window; tests record it).
        std::function<void()> closeWindow;
        // The bridge's host (null: a bridge is not possible; isolated pages never use it).
        std::shared_ptr<DappBridgeHost> bridgeHost;
        // Hands a URL to the desktop; false when nothing could open it.
        std::function<bool(const QUrl &)> openExternal;
        // A notice over the page (default: a snack bar for 2 s).
        std::function<void(const QString &)> notice;
    };

    DappWebViewPage(DappInfo dapp, bool enableBridge, Hooks hooks, QWidget *parent = nullptr);
    ~DappWebViewPage() override;

    const DappInfo &dapp() const { return m_dapp; }
    bool bridgeEnabled() const { return m_enableBridge; }
    qv::webview::WebView *webView() const { return m_view; }
    DappJsBridge *bridge() const { return m_bridge; }
    double progress() const { return m_progress; }
    QString shownTitle() const;
    std::optional<QString> shownSubtitle() const;

    void back();
    void reloadPage();
    void copyCurrentUrl();
    void openInBrowser();
    // Silences the web view, then closes the window.
    void closeSelf();
    // The app-details dialog.
    QWidget *showAppDetailDialog();
    // The menu of the title bar (entries "detail", "copy", "browser").
    void showMenu();

    // The details dialog's body for `dapp` (screenshots, tests).
    static QWidget *detailBody(const DappInfo &dapp, QWidget *parent = nullptr);
    // The details dialog of `dapp` over the window of `context`.
    static QWidget *openDetailDialog(QWidget *context, const DappInfo &dapp);

signals:
    void titleChanged();
    void progressChanged(double progress);

private:
    QWidget *buildTitleBar();
    void createWebView();
    bool shouldOverride(const QUrl &url, bool mainFrame);
    void setProgress(double progress);
    void toast(const QString &text);
    QString currentUrl() const;
    void updateTitle();

    DappInfo m_dapp;
    bool m_enableBridge;
    Hooks m_hooks;
    QPointer<qv::webview::WebView> m_view;
    DappJsBridge *m_bridge = nullptr;
    QWidget *m_titleColumn = nullptr;
    QWidget *m_progressLine = nullptr;
    double m_progress = 0;
    QString m_pageTitle;
    bool m_alive = true;
    bool m_closing = false;
};

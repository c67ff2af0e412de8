#pragma once

// The module's web view: a QWebEngineView that speaks WebViewPort, with one
// bridge object on a web channel through which the page calls named handlers.

#include "app/webview/web_engine_port.h"

#include <QObject>
#include <QWebEngineView>

#include <memory>

class QWebChannel;
class QWebEngineProfile;

namespace qv::webview::engine {

class EngineWebView;

// The object the page's bridge script talks to (published as "qvBridge").
class HandlerBridge : public QObject
{
    Q_OBJECT
public:
    explicit HandlerBridge(EngineWebView *view);

public slots:
    void call(const QString &name, const QString &argsJson, const QString &claimedOrigin, const QString &callId);

signals:
    void replied(const QString &callId, const QString &resultJson);

private:
    EngineWebView *m_view;
};

class EngineWebView : public QWebEngineView, public WebViewPort
{
    Q_OBJECT
public:
    EngineWebView(QWebEngineProfile *profile, const WebViewOptions &options, QWidget *parent);
    ~EngineWebView() override;

    QWidget *widget() override { return this; }
    void setEvents(WebViewEvents events) override { m_events = std::move(events); }

    void load(const QUrl &url) override;
    void loadHtml(const QString &html, const QUrl &baseUrl) override;
    void reload() override;
    void stop() override;
    void goBack() override;
    void goForward() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    bool isLoading() const override { return m_loading; }
    QUrl url() const override;
    QString title() const override;
    void runScript(const QString &script, std::function<void(const QVariant &)> done) override;
    void replyToHandler(const QString &callId, const QString &resultJson) override;
    void grabJpeg(int quality, std::function<void(const QByteArray &)> done) override;
    void setActive(bool active) override;
    void setAudioMuted(bool muted) override;
    bool isAudioMuted() const override;
    void silence() override;

    const WebViewEvents &events() const { return m_events; }

private:
    void wirePage();
    void freezeWhenHidden(bool visible);

    WebViewOptions m_options;
    WebViewEvents m_events;
    QWebChannel *m_channel = nullptr;
    HandlerBridge *m_bridge = nullptr;
    bool m_loading = false;
    bool m_wantFrozen = false;
    // False from the start of destruction: the page answers its pending
    // scripts (with nothing) while it is deleted, and those answers must not
    // reach callers that are going away with the view.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The receiver of the page's signals, deleted first on destruction: the
    // base view's destructor hides and closes the page, and what the page
    // says then must not reach this part of the view, already gone.
    QObject *m_pageLink = nullptr;
};

} // namespace qv::webview::engine

#pragma once

// A web view port without a web engine, for tests of what is built on the
// web-view layer: it records what the view asked of it (loads, pauses) and
// lets the test play the page's events.

#include "app/webview/web_engine_port.h"
#include "app/webview/web_view.h"

#include <QPointer>
#include <QWidget>

namespace qv::test {

class FakeWebViewPort : public webview::WebViewPort
{
    // The port's widget owns the port, as the engine's does.
    class PortWidget : public QWidget
    {
    public:
        PortWidget(FakeWebViewPort *port, QWidget *parent) : QWidget(parent), m_port(port) {}
        ~PortWidget() override { delete m_port; }

    private:
        FakeWebViewPort *m_port;
    };

public:
    explicit FakeWebViewPort(QWidget *parent) : m_widget(new PortWidget(this, parent)) {}

    QWidget *widget() override { return m_widget; }
    void setEvents(webview::WebViewEvents events) override { this->events = std::move(events); }

    void load(const QUrl &url) override
    {
        loads << url;
        m_url = url;
    }
    void loadHtml(const QString &, const QUrl &) override {}
    void reload() override { ++reloads; }
    void stop() override {}
    void goBack() override {}
    void goForward() override {}
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    bool isLoading() const override { return false; }
    QUrl url() const override { return m_url; }
    QString title() const override { return {}; }
    void runScript(const QString &, std::function<void(const QVariant &)> done) override
    {
        if (done)
            done(QVariant());
    }
    void replyToHandler(const QString &, const QString &) override {}
    void grabJpeg(int, std::function<void(const QByteArray &)> done) override { done(QByteArray()); }
    void setActive(bool on) override
    {
        active = on;
        activeCalls << on;
    }
    void setAudioMuted(bool) override {}
    bool isAudioMuted() const override { return false; }
    void silence() override {}

    webview::WebViewEvents events;
    QList<QUrl> loads;
    int reloads = 0;
    bool active = true;
    QList<bool> activeCalls;

private:
    QWidget *m_widget;
    QUrl m_url;
};

// Makes every web view of the test with a FakeWebViewPort while it lives;
// ports() lists them in creation order (the ports die with their views).
class FakeWebViewPorts
{
public:
    FakeWebViewPorts()
    {
        webview::WebView::setPortFactory([this](const webview::WebViewOptions &, QWidget *parent) {
            auto *port = new FakeWebViewPort(parent);
            m_ports << port;
            m_widgets << port->widget();
            return port;
        });
    }
    ~FakeWebViewPorts() { webview::WebView::setPortFactory(nullptr); }

    // The port of the `i`th view made, or null when that view is gone.
    FakeWebViewPort *port(int i) const { return i < m_ports.size() && m_widgets[i] ? m_ports[i] : nullptr; }
    int count() const { return int(m_ports.size()); }

private:
    QList<FakeWebViewPort *> m_ports;
    QList<QPointer<QWidget>> m_widgets;
};

} // namespace qv::test

#pragma once

// A plain titled web page for documents (the terms of service): an app bar
// with a back button and the title, a thin progress line while the page
// loads, and the web view. No provider is installed and nothing is stored; a
// failed load is logged and said in a snack bar.
//
// Main thread.

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class AppLabel;

namespace qv::webview {

class WebView;

class CustomInAppWebView : public QWidget
{
    Q_OBJECT
public:
    struct Texts
    {
        QString tips;       // the snack bar's heading (may be empty)
        QString loadFailed; // "Failed to load page"
    };

    CustomInAppWebView(QString title, QUrl url, Texts texts, std::function<void()> back, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const QUrl &url() const { return m_url; }
    // 0.0 .. 1.0; 1.0 once a load finished.
    double progress() const { return m_progress; }
    WebView *webView() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setProgress(double progress);
    void onLoadFailed(const QString &description);

    QString m_title;
    QUrl m_url;
    Texts m_texts;
    std::function<void()> m_back;
    double m_progress = 0.0;
    QWidget *m_progressLine = nullptr;
    WebView *m_view = nullptr;
};

} // namespace qv::webview

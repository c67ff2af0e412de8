/*
 * Shows one web page under an app bar with a back button and a title, with a progress line between
 * the bar and the page. The constructor builds the column, connects the web view's load signals
 * and only then starts the load. Those signals all end in setProgress, which stores the value that
 * the progress line reads through a pointer when it paints. Leaving the page is up to the callback
 * given by the owner.
 */
#include "app/webview/custom_in_app_web_view.h"

#include "app/ui/app_icon_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "app/webview/web_view.h"
#include "app/webview/webview_style.h"
#include "platform/log.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::webview {

namespace {

// The app bar's back arrow.
AppIconButton *backButton(QWidget *parent)
{
    auto *button = new AppIconButton(QStringLiteral("arrow_back"), WebViewStyle::kBackIcon, WebViewStyle::kBackButton, parent);
    button->setObjectName(QStringLiteral("inAppWebBack"));
    button->setColor(&AppTheme::textPrimary);
    button->setHoverFill(&AppTheme::listRowHover, -1, 2);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The load progress line under the app bar.
class ProgressLine : public QWidget
{
public:
    // Borrows the caller's value instead of copying it: the double must stay valid as long as this
    // line can paint, and whoever changes it must call update().
    explicit ProgressLine(const double *progress, QWidget *parent) : QWidget(parent), m_progress(progress)
    {
        setObjectName(QStringLiteral("inAppWebProgress"));
        setFixedHeight(WebViewStyle::kProgressHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeLook::color(AppTheme::chatDivider()));
        // Clamping keeps the bar inside the widget whatever the value; 0.25 on a width of 400
        // fills 100 pixels over the divider colour.
        p.fillRect(QRectF(0, 0, width() * std::clamp(*m_progress, 0.0, 1.0), height()),
                   ThemeLook::color(AppTheme::accent()));
    }

private:
    const double *m_progress;
};

} // namespace

CustomInAppWebView::CustomInAppWebView(QString title, QUrl url, Texts texts, std::function<void()> back,
                                       QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_url(std::move(url)), m_texts(std::move(texts)),
      m_back(std::move(back))
{
    setObjectName(QStringLiteral("customInAppWebView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("inAppWebBar"));
    bar->setFixedHeight(WebViewStyle::kBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(WebViewStyle::kBarPadding);
    row->setSpacing(WebViewStyle::kBarSpacing);
    auto *backControl = backButton(bar);
    row->addWidget(backControl);
    // The label's callback captures its own copy of the title, so it doesn't depend on this
    // object's members.
    const QString shown = m_title;
    auto *titleLabel = new AppLabel(WebViewStyle::kTitle, [shown] { return shown; }, bar);
    titleLabel->setObjectName(QStringLiteral("inAppWebTitle"));
    // Markup in a title is shown as typed rather than rendered.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setMinimumWidth(0);
    // With the size hint ignored and no minimum width, a long title can't force the window wider;
    // it takes just the room the row has left.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(titleLabel, 1);
    row->addSpacing(WebViewStyle::kTitleBalance);
    column->addWidget(bar);

    // Must exist before the load signals are connected, because setProgress uses it without a null
    // check.
    m_progressLine = new ProgressLine(&m_progress, this);
    column->addWidget(m_progressLine);

    WebViewOptions options;
    options.javaScriptCanOpenWindows = false;
    m_view = new WebView(options, this);
    m_view->setObjectName(QStringLiteral("inAppWebView"));
    column->addWidget(m_view, 1);

    connect(backControl, &QAbstractButton::clicked, this, [this] {
        // An empty callback makes the button do nothing.
        if (m_back)
            m_back();
    });
    connect(m_view, &WebView::loadStarted, this, [this](const QUrl &) { setProgress(0.0); });
    // The view reports whole percents, so 45 becomes 0.45.
    connect(m_view, &WebView::loadProgress, this, [this](int percent) { setProgress(percent / 100.0); });
    connect(m_view, &WebView::loadFinished, this, [this](const QUrl &) { setProgress(1.0); });
    connect(m_view, &WebView::loadFailed, this,
            [this](const QUrl &, int, const QString &description) { onLoadFailed(description); });
    // Colours are looked up at paint time, so a repaint is enough to pick up a new theme.
    ThemeLook::follow(this, [this] { update(); });
    // Loading comes last so that no early signal is missed.
    m_view->load(m_url);
}

void CustomInAppWebView::setProgress(double progress)
{
    m_progress = progress;
    // At 1.0 the line is hidden and the layout gives its height to the web view; a new load starts
    // at 0.0 and brings it back.
    m_progressLine->setVisible(m_progress < 1.0);
    m_progressLine->update();
}

void CustomInAppWebView::onLoadFailed(const QString &description)
{
    // A failed load counts as finished here, otherwise the line would stay at its last value.
    setProgress(1.0);
    qv::log::line(qv::log::webview(), u"[InAppWeb] ", QStringLiteral("H5 Loading failed: ") + description);
    // The user sees "tips: loadFailed", or loadFailed alone when tips is empty; the engine's
    // description goes to the log only.
    const QString text = m_texts.tips.isEmpty() ? m_texts.loadFailed : m_texts.tips + QStringLiteral(": ") + m_texts.loadFailed;
    AppSnackBar::show(this, text);
}

void CustomInAppWebView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(AppTheme::chatBg()));
    // Painted after the page background, which would otherwise cover it; the bar is a plain widget
    // without a fill, so this band gives it its colour.
    p.fillRect(QRect(0, 0, width(), 48), ThemeLook::color(AppTheme::chatHeaderBg()));
}

} // namespace qv::webview

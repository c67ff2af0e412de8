/*
 * Builds the page of one DApp window: a painted title bar, a progress line, and below them the web
 * view of the home URL or a text when there is none. The view's signals feed the progress line and
 * the title, and the pure functions in DappWindowRules decide on titles and navigation. The bridge
 * is made together with the view and reaches back through two weakly guarded callbacks, one to run
 * scripts and one to close. Closing silences the view first and asks the window's owner one
 * event-loop turn later. The alive flag keeps late signals off the widgets during destruction.
 */
#include "app/web3/window/dapp_web_view_page.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/theme_look.h"
#include "app/web3/center/dapp_auth_sheet.h"
#include "app/ui/dapp_theme.h"
#include "app/web3/center/dapp_visual_kit.h"
#include "app/web3/dapp/dapp_network_icon.h"
#include "app/web3/window/dapp_js_bridge.h"
#include "app/web3/window/window_style.h"
#include "app/webview/web_view.h"
#include "platform/log.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

void dappWebViewPageSay(const QString &text)
{
    qv::log::line(qv::log::web3(), u"[DappWebView] ", text);
}

QString t(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

// The DApp icon: network icon with the fallback tile, corners in proportion to its size.
QWidget *dappIcon(const DappInfo &dapp, int size, QWidget *parent)
{
    auto *icon = new DappNetworkIcon(dapp.iconUrl.value_or(QString()), size, size, parent);
    icon->setObjectName(QStringLiteral("dappIcon"));
    const qreal radius = Web3Style::DappWindow::kIconRadius * size;
    icon->setCornerRadius(radius);
    // Captures the radius by value, because it runs at paint time, long after this function
    // returned. Placeholder and fallback share it, so both show the same tile.
    const auto fallback = [radius](QPainter &p, const QRectF &box) { DappPaint::fallbackIcon(p, box, radius); };
    icon->setPlaceholder(fallback);
    icon->setFallback(fallback);
    return icon;
}

// A glyph button of the title bar: a Material icon by name, a hover circle.
AppTapArea *glyphButton(const QString &name, const QString &glyph, int glyphSize, const QString &tooltipKey,
                        std::function<void()> action, QWidget *parent)
{
    AppTapArea *button = AppTapArea::holder(std::move(action), parent, Web3Style::DappWindow::kGlyphTap);
    button->setObjectName(name);
    button->setFixedSize(Web3Style::DappWindow::kGlyphButton, Web3Style::DappWindow::kGlyphButton);
    button->setToolTip(AppStrings::s(tooltipKey));
    // The colour is read at each paint, so a repaint after a theme change picks up the new one.
    // The raw button pointer is fine here because the button itself holds this painter.
    button->setContent([button, glyph, glyphSize](QPainter &p) {
        // Centres the glyph: one of 20 in a button of 32 starts at 6 on both axes.
        const QRectF box((button->width() - glyphSize) / 2.0, (button->height() - glyphSize) / 2.0, glyphSize, glyphSize);
        AppIcons::paintNamed(p, box, glyph, DappTheme::color(DappTheme::textPrimary()));
    });
    return button;
}

// The title and the subtitle (with its globe glyph when there is a host).
class TitleColumn : public QWidget
{
public:
    // Keeps no copy of the texts but asks the page at each paint, so a changed title needs only
    // update(). The page pointer stays valid because the column sits in that page's widget tree.
    explicit TitleColumn(DappWebViewPage *page) : QWidget(page), m_page(page)
    {
        setObjectName(QStringLiteral("dappTitle"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QString title = m_page->shownTitle();
        const std::optional<QString> subtitle = m_page->shownSubtitle();
        using namespace Web3Style::DappWindow;
        const QFont titleFont = kTitle.font();
        const QFont subFont = kSubtitle.font();
        // Adding 0.5 before the cut rounds to the nearest pixel: size 14 at a line height of 1.2
        // is 16.8 and gives 17.
        const int titleH = int(kTitle.size * kTitleLineHeight + 0.5);
        const int subH = subtitle ? int(kSubtitle.size * kTitleLineHeight + 0.5) : 0;
        // Both lines are centred as one block. With a height of 40, a title of 18 and a subtitle
        // of 16 start at 3; a title alone starts at 11.
        int y = (height() - titleH - subH) / 2;
        p.setFont(titleFont);
        p.setPen(kTitle.ink());
        p.drawText(QRect(0, y, width(), titleH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, width()));
        if (!subtitle)
            return;
        y += titleH;
        int x = 0;
        const QColor muted = kSubtitle.ink();
        // The subtitle may be just the DApp's name. The globe stands for a host, so without one
        // the text starts at the left edge.
        if (!DappWindowRules::hostOf(m_page->dapp().homeUrl.value_or(QString())).isEmpty()) {
            AppIcons::paintNamed(p, QRectF(0, y + (subH - kGlobe) / 2.0, kGlobe, kGlobe), QStringLiteral("public"), muted);
            x = kGlobeRoom;
        }
        p.setFont(subFont);
        p.setPen(muted);
        // The room taken by the globe is subtracted from the eliding width too, or a long host
        // would be cut off without its ellipsis.
        p.drawText(QRect(x, y, width() - x, subH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(subFont).elidedText(*subtitle, Qt::ElideRight, width() - x));
    }

private:
    DappWebViewPage *m_page;
};

// The bar with its divider.
class TitleBar : public QWidget
{
public:
    explicit TitleBar(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dappTitleBar"));
        setFixedHeight(Web3Style::DappWindow::kBarHeight);
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), DappTheme::color(DappTheme::barBg()));
        // The divider is the last pixel row inside the fixed bar height, so it adds nothing to the
        // layout.
        p.fillRect(QRect(0, height() - 1, width(), 1), DappTheme::color(DappTheme::divider()));
    }
};

// The value in the accent over the track, a running segment at 0, nothing at 1.
class ProgressLine : public QWidget
{
public:
    explicit ProgressLine(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dappProgress"));
        setFixedHeight(Web3Style::DappWindow::kProgressHeight);
        m_timer.setInterval(Web3Style::DappWindow::kProgressFrameMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // Wraps the phase back into 0 to 1, so the segment starts over at the left after each
            // run.
            m_phase = std::fmod(m_phase + Web3Style::DappWindow::kProgressStep, 1.0);
            update();
        });
    }

    void setValue(double value)
    {
        m_value = value;
        // The timer runs only at 0 and with animations on, so a line with a known value causes no
        // steady repaints. A timer already running is left alone, which keeps repeated zeros from
        // restarting its interval.
        const bool running = value <= 0 && ThemeLook::animationsEnabled();
        if (running && !m_timer.isActive())
            m_timer.start();
        else if (!running)
            m_timer.stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The widget keeps its fixed height when nothing is drawn, so the web view does not jump
        // when loading ends.
        if (m_value >= 1)
            return;
        QPainter p(this);
        p.fillRect(rect(), DappTheme::color(DappTheme::progressTrack()));
        const QColor accent = DappTheme::color(DappTheme::kAccent);
        if (m_value > 0) {
            p.fillRect(QRectF(0, 0, width() * m_value, height()), accent);
        } else {
            // From just left of the line to its right end.
            const double segment = Web3Style::DappWindow::kProgressSegment;
            // With a segment of 0.25 the start runs from -0.25 of the width at phase 0, through
            // 0.375 at phase 0.5, towards 1 at phase 1. The segment thus slides in and out
            // completely before the wrap.
            const double start = (m_phase * (1 + segment) - segment) * width();
            p.fillRect(QRectF(start, 0, width() * segment, height()), accent);
        }
    }

private:
    QTimer m_timer;
    double m_value = 0;
    // At phase 0 the segment lies wholly left of the line, so before the timer runs, or with
    // animations off, a value of 0 shows the bare track.
    double m_phase = 0;
};

// The centred "no home URL" text.
class NoHomeView : public QWidget
{
public:
    explicit NoHomeView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("dappNoHome"));
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(Web3Style::DappWindow::kNoHome.font());
        p.setPen(Web3Style::DappWindow::kNoHome.ink());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, t("dapp.noHome"));
    }
};

// A plain label of the details in a text look.
QLabel *detailLabel(const QString &text, const TextLook &look, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Names and descriptions come from the DApp's record. Left to its automatic format, QLabel
    // would render markup in them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(look.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, look.ink());
    label->setPalette(palette);
    return label;
}

// A detail row: a label, then the wrapping value.
QWidget *detailRow(const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(Web3Style::DappWindow::kDetailRowPadding);
    h->setSpacing(0);
    auto *l = detailLabel(label, Web3Style::DappWindow::kDetailLabel, row);
    // detailBody finds the labels by this name to give them one common width, so the two places
    // must change together.
    l->setObjectName(QStringLiteral("dappDetailLabel"));
    // Only a starting width; detailBody sets the final one once all the rows exist.
    l->setFixedWidth(Web3Style::DappWindow::kDetailLabelWidth);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *v = detailLabel(value, Web3Style::DappWindow::kDetailValue, row);
    v->setObjectName(QStringLiteral("dappDetailValue"));
    v->setWordWrap(true);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    h->addWidget(l, 0, Qt::AlignTop);
    h->addWidget(v, 1);
    return row;
}

} // namespace

// --- rules -----------------------------------------------------------------------------

namespace DappWindowRules {

QString userAgent()
{
    return QStringLiteral("Mozilla/5.0 (Desktop; Quorvex Flutter WebView) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/120.0.0.0 Safari/537.36 QuorvexApp/Flutter-Desktop");
}

QString hostOf(const QString &url)
{
    // Blanks around the address are ignored. The result has no port or path, and is "" for an
    // invalid address or one without a host.
    const QUrl parsed(url.trimmed());
    return parsed.isValid() ? parsed.host() : QString();
}

QString title(const QString &pageTitle, const DappInfo &dapp)
{
    // A page title wins as soon as there is one. Before that, or when the page clears it, the
    // DApp's name stands in, and a generic word when the name is empty too.
    if (!pageTitle.isEmpty())
        return pageTitle;
    if (!dapp.name.isEmpty())
        return dapp.name;
    return t("dapp.app");
}

std::optional<QString> subtitle(const QString &shownTitle, const DappInfo &dapp)
{
    const QString host = hostOf(dapp.homeUrl.value_or(QString()));
    // Compared with the title on show, so the name does not appear twice. For the name Shop and
    // the host H, the page title Cart gives "Shop · H", while the title Shop gives just "H".
    const bool nameDiffers = !dapp.name.isEmpty() && dapp.name != shownTitle;
    if (!host.isEmpty())
        return nameDiffers ? dapp.name + QStringLiteral(" · ") + host : host;
    if (nameDiffers)
        return dapp.name;
    // Neither a host nor a differing name: the title column then centres the title alone.
    return std::nullopt;
}

Navigation navigation(const QString &url)
{
    // Schemes are case-insensitive, so "TEL:123" must match as "tel:123" does. The test is by
    // prefix, and whatever matches none of the schemes here is left to the web view.
    if (url.startsWith(QLatin1String("quorvex://"), Qt::CaseInsensitive))
        return Navigation::productScheme;
    for (const char *scheme : {"tel:", "mailto:", "sms:"})
        if (url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return Navigation::desktop;
    return Navigation::allow;
}

} // namespace DappWindowRules

// --- the page ----------------------------------------------------------------------------

DappWebViewPage::DappWebViewPage(DappInfo dapp, bool enableBridge, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_dapp(std::move(dapp)), m_enableBridge(enableBridge), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("dappWebViewPage"));
    setAutoFillBackground(true);
    ThemeLook::follow(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, DappTheme::color(DappTheme::bg()));
        setPalette(pal);
    });
    // Set directly as well, so the first look does not depend on when the theme callback first
    // runs.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DappTheme::color(DappTheme::bg()));
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The title bar and the progress line must exist before createWebView, which starts the load:
    // the view's signals write to both without testing for null.
    column->addWidget(buildTitleBar());

    auto *line = new ProgressLine(this);
    m_progressLine = line;
    column->addWidget(line);

    if (m_dapp.homeUrl.value_or(QString()).isEmpty()) {
        // Here neither a view nor a bridge is made, which is why the title bar's actions test
        // m_view before using it.
        column->addWidget(new NoHomeView(this), 1);
    } else {
        createWebView();
        if (m_view)
            column->addWidget(m_view, 1);
        else
            column->addStretch(1);
    }
}

// Back, the DApp's icon, its title and subtitle, reload, more and close.
QWidget *DappWebViewPage::buildTitleBar()
{
    using namespace Web3Style::DappWindow;
    auto *bar = new TitleBar(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(kBarPadding);
    row->setSpacing(0);
    row->addWidget(glyphButton(QStringLiteral("dappBack"), QStringLiteral("arrow_back"), kBackGlyph,
                               QStringLiteral("common.back"), [this] { back(); }, bar));
    row->addSpacing(kBarIconGap);
    row->addWidget(dappIcon(m_dapp, kBarIcon, bar));
    row->addSpacing(kBarTitleGap);
    // The page is passed as the source of the texts and becomes the parent for a moment; the next
    // line moves the column into the bar, where it is laid out.
    m_titleColumn = new TitleColumn(this);
    m_titleColumn->setParent(bar);
    // The only stretching item in the row, so it takes the free width and pushes the buttons after
    // it to the right edge.
    row->addWidget(m_titleColumn, 1);
    row->addSpacing(kBarTitleGap);
    row->addWidget(glyphButton(QStringLiteral("dappReload"), QStringLiteral("refresh"), kBarGlyph,
                               QStringLiteral("dapp.reload"), [this] { reloadPage(); }, bar));
    row->addSpacing(kBarIconGap);
    // showMenu looks this button up by its object name to place the menu under it.
    row->addWidget(glyphButton(QStringLiteral("dappMore"), QStringLiteral("more_horiz"), kBarGlyph,
                               QStringLiteral("common.more"), [this] { showMenu(); }, bar));
    row->addSpacing(kBarIconGap);
    row->addWidget(glyphButton(QStringLiteral("dappClose"), QStringLiteral("close"), kBarGlyph,
                               QStringLiteral("common.close"), [this] { closeSelf(); }, bar));
    return bar;
}

DappWebViewPage::~DappWebViewPage()
{
    // The view and the bridge are children, deleted only after this body and after the members are
    // gone. So signals are shut off here, answers still queued in the bridge are dropped and the
    // view is silenced while the members still exist.
    m_alive = false;
    if (m_bridge)
        m_bridge->markInactive();
    if (m_view)
        m_view->silence();
}

void DappWebViewPage::createWebView()
{
    qv::webview::WebViewOptions options;
    options.profile.name = QStringLiteral("dapp-window");
    options.profile.userAgent = DappWindowRules::userAgent();
    options.playbackRequiresGesture = false;
    // The shim goes in whether or not the handler is registered below. Without the handler a
    // message posted through it does not reach the bridge.
    options.scripts.push_back({QStringLiteral("quorvex-native"), DappJsBridge::shimScript(), false});
    auto *view = new qv::webview::WebView(options, this);
    view->setObjectName(QStringLiteral("dappWebView"));
    m_view = view;

    dappWebViewPageSay(QStringLiteral("WebView created dapp=%1 clientId=%2 home=%3 scopes=[%4]")
            .arg(m_dapp.name, m_dapp.clientId, m_dapp.homeUrl.value_or(QString()), m_dapp.scopes.join(QStringLiteral(", "))));
    // The callbacks below are kept by the bridge and the view, and either may run after the other
    // object is gone, so they hold weak pointers.
    QPointer<qv::webview::WebView> guard(view);
    QPointer<DappWebViewPage> self(this);
    // Made even when the bridge is disabled; it then has no way to receive requests. The host
    // stays owned by the page's hooks and is only borrowed here, so the hooks must not be replaced
    // while the bridge lives.
    m_bridge = new DappJsBridge(
        m_dapp, m_hooks.bridgeHost.get(),
        [guard](const QString &script) {
            if (guard)
                guard->runScript(script);
        },
        [self] {
            if (self)
                self->closeSelf();
        },
        this);
    // Both are needed: the permission for this window and a host to carry out the requests.
    // Otherwise the page is shown for plain browsing.
    if (m_enableBridge && m_hooks.bridgeHost) {
        m_bridge->attachTo(view);
        dappWebViewPageSay(QStringLiteral("已注册 JS 通道 _quorvexNative"));
    } else {
        dappWebViewPageSay(QStringLiteral("隔离浏览：不注册 _quorvexNative"));
    }

    // The two answers are opposite: the policy returns true to let a load go on, shouldOverride
    // returns true when the address was dealt with here. A load after the page is gone is let
    // through.
    view->setNavigationPolicy([self](const QUrl &url, bool mainFrame) { return !self || !self->shouldOverride(url, mainFrame); });
    connect(view, &qv::webview::WebView::loadStarted, this, [this](const QUrl &url) {
        dappWebViewPageSay(QStringLiteral("onLoadStart: ") + url.toString());
        // Zero is the "length unknown" state and shows the running segment until the first
        // percentage arrives.
        setProgress(0);
    });
    connect(view, &qv::webview::WebView::loadFinished, this, [this](const QUrl &url) {
        dappWebViewPageSay(QStringLiteral("onLoadStop: ") + url.toString());
        setProgress(1);
    });
    // Percent to a fraction, so 40 fills 0.4 of the line. A 0 keeps the segment running, and 100
    // empties the line just as loadFinished does.
    connect(view, &qv::webview::WebView::loadProgress, this, [this](int percent) { setProgress(percent / 100.0); });
    connect(view, &qv::webview::WebView::titleChanged, this, [this](const QString &title) {
        if (!m_alive)
            return;
        m_pageTitle = title;
        updateTitle();
    });
    connect(view, &qv::webview::WebView::loadFailed, this, [](const QUrl &url, int, const QString &description) {
        dappWebViewPageSay(QStringLiteral("onReceivedError: %1 url=%2").arg(description, url.toString()));
    });
    // A page that closes itself takes the same path as the close button and the bridge's close
    // request.
    connect(view, &qv::webview::WebView::closeRequested, this, [this] { closeSelf(); });
    // Comes last so that no early signal is missed and the policy and the handler are in place for
    // the first load. The home URL may be dereferenced because the constructor comes here only
    // when it is not empty.
    view->load(QUrl(m_dapp.homeUrl->trimmed()));
}

bool DappWebViewPage::shouldOverride(const QUrl &url, bool mainFrame)
{
    const QString text = url.toString();
    dappWebViewPageSay(QStringLiteral("shouldOverrideUrlLoading: %1 (mainFrame=%2)").arg(text, mainFrame ? QStringLiteral("true") : QStringLiteral("false")));
    // Returning true stops the load in the view. The frame flag is only logged, so these schemes
    // are caught in embedded frames as well as in the main one.
    switch (DappWindowRules::navigation(text)) {
    case DappWindowRules::Navigation::productScheme:
        dappWebViewPageSay(QStringLiteral("拦截 quorvex:// 协议: ") + text);
        toast(t("dapp.miniNoProtocol"));
        return true;
    case DappWindowRules::Navigation::desktop:
        // The window's hook takes precedence over the desktop's own handler; openInBrowser makes
        // the same choice.
        if (m_hooks.openExternal)
            m_hooks.openExternal(url);
        else
            QDesktopServices::openUrl(url);
        return true;
    case DappWindowRules::Navigation::allow:
        break;
    }
    return false;
}

void DappWebViewPage::setProgress(double progress)
{
    if (!m_alive)
        return;
    m_progress = progress;
    // The cast relies on the constructor storing a ProgressLine in this member and nothing else.
    static_cast<ProgressLine *>(m_progressLine)->setValue(progress);
    emit progressChanged(progress);
}

void DappWebViewPage::updateTitle()
{
    // Two listeners: the column reads the new texts when it repaints, and whoever shows the title
    // outside the page hears the signal.
    m_titleColumn->update();
    emit titleChanged();
}

QString DappWebViewPage::shownTitle() const
{
    return DappWindowRules::title(m_pageTitle, m_dapp);
}

std::optional<QString> DappWebViewPage::shownSubtitle() const
{
    // Depends on the shown title, so a new page title can change both lines; repainting the column
    // covers the two.
    return DappWindowRules::subtitle(shownTitle(), m_dapp);
}

void DappWebViewPage::toast(const QString &text)
{
    if (!m_alive)
        return;
    if (m_hooks.notice)
        m_hooks.notice(text);
    else
        AppSnackBar::show(this, text, 2000);
}

QString DappWebViewPage::currentUrl() const
{
    const QString current = m_view ? m_view->url().toString() : QString();
    // Before the first page has loaded the view has no address or about:blank. The home URL stands
    // in, so copying and opening work from the start.
    if (!current.isEmpty() && current != QLatin1String("about:blank"))
        return current;
    return m_dapp.homeUrl.value_or(QString());
}

void DappWebViewPage::back()
{
    // With no history left, or no view at all, back means leaving the DApp.
    if (m_view && m_view->canGoBack())
        m_view->goBack();
    else
        closeSelf();
}

void DappWebViewPage::reloadPage()
{
    dappWebViewPageSay(QStringLiteral("重新加载"));
    // Covers a page without a home URL, where the reload button exists but there is no view; the
    // user gets a notice instead of silence.
    if (!m_view || !m_view->isReady()) {
        dappWebViewPageSay(QStringLiteral("重新加载失败: no web view"));
        toast(t("dapp.reloadFailed"));
        return;
    }
    m_view->reload();
}

void DappWebViewPage::copyCurrentUrl()
{
    const QString url = currentUrl();
    // Empty only when the view has no address and the DApp has no home URL; then there is nothing
    // to copy, and no notice is shown.
    if (url.isEmpty())
        return;
    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard) {
        toast(t("dapp.copyFailed"));
        return;
    }
    clipboard->setText(url);
    toast(t("dapp.linkCopied"));
}

void DappWebViewPage::openInBrowser()
{
    const QString url = currentUrl();
    if (url.isEmpty())
        return;
    const QUrl parsed(url);
    if (!parsed.isValid()) {
        toast(t("dapp.openFailed"));
        return;
    }
    // Both ways report whether something was opened, and only a failure is told to the user.
    const bool opened = m_hooks.openExternal ? m_hooks.openExternal(parsed) : QDesktopServices::openUrl(parsed);
    if (!opened)
        toast(t("dapp.cannotOpenBrowser"));
}

void DappWebViewPage::closeSelf()
{
    // The button, the page and the bridge can all ask to close in the same turn. The flag lets the
    // first one through, so the owner is called once.
    if (m_closing)
        return;
    m_closing = true;
    if (m_view)
        m_view->silence();
    QPointer<DappWebViewPage> self(this);
    // After the silenced page had its turn.
    QTimer::singleShot(0, this, [self] {
        // The page may have been deleted before the timer fired.
        if (!self)
            return;
        // Reset before the hook runs, because the hook may delete this page and nothing of it may
        // be touched afterwards. If the owner keeps the window open, a later close works again.
        self->m_closing = false;
        if (self->m_hooks.closeWindow)
            self->m_hooks.closeWindow();
    });
}

void DappWebViewPage::showMenu()
{
    QList<AppPopupItem> items;
    // The first text of each item is the key that comes back in finished, so it must match the
    // comparisons below.
    items << AppPopupItem{QStringLiteral("detail"), t("dapp.details"), 0, false, QStringLiteral("info_outline")};
    items << AppPopupItem{QStringLiteral("copy"), t("dapp.copyLink"), 0, false, QStringLiteral("link")};
    items << AppPopupItem{QStringLiteral("browser"), t("dapp.openInBrowser"), 0, false, QStringLiteral("open_in_browser")};
    QWidget *anchor = findChild<QWidget *>(QStringLiteral("dappMore"));
    // Lines the menu's right edge up with the button's: for a button 32 wide and a menu 180 wide
    // it starts 148 left of the button. Without the button, a fixed offset from the page's right
    // edge is used.
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(anchor->width() - Web3Style::DappWindow::kMenuWidth, anchor->height()))
                             : mapToGlobal(QPoint(width() - Web3Style::DappWindow::kMenuFallback.x(), Web3Style::DappWindow::kMenuFallback.y()));
    AppPopupMenu *menu = AppPopupMenu::open(this, at, items);
    if (!menu)
        return;
    menu->setObjectName(QStringLiteral("dappMenu"));
    QPointer<DappWebViewPage> self(this);
    connect(menu, &AppPopupMenu::finished, this, [self](bool chosen, const QString &key) {
        // The menu also finishes when it is dismissed without a choice, and the page may be gone
        // by then.
        if (!self || !chosen)
            return;
        if (key == u"detail")
            self->showAppDetailDialog();
        else if (key == u"copy")
            self->copyCurrentUrl();
        else if (key == u"browser")
            self->openInBrowser();
    });
}

// Builds the dialog's content from the given record alone and reads no state of a page.
QWidget *DappWebViewPage::detailBody(const DappInfo &dapp, QWidget *parent)
{
    auto *body = new QWidget(parent);
    body->setObjectName(QStringLiteral("dappDetailBody"));
    using namespace Web3Style::DappWindow;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(kDetailPadding);
    v->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(kDetailHeaderSpacing);
    header->addWidget(dappIcon(dapp, kDetailIcon, body));
    auto *name = detailLabel(dapp.name.isEmpty() ? t("dapp.details") : dapp.name, kDetailName, body);
    name->setObjectName(QStringLiteral("dappDetailName"));
    header->addWidget(name, 1);
    v->addLayout(header);
    v->addSpacing(kDetailNameGap);
    const QString description = dapp.description.value_or(QString());
    if (!description.isEmpty()) {
        auto *d = detailLabel(description, kDetailDescription, body);
        d->setObjectName(QStringLiteral("dappDetailDescription"));
        d->setWordWrap(true);
        v->addWidget(d);
        v->addSpacing(kDetailDescriptionGap);
    }
    QString mode = dapp.renderType;
    // The stored form uses underscores; "in_app" is shown as "in app".
    mode.replace(QLatin1Char('_'), QLatin1Char(' '));
    v->addWidget(detailRow(t("dapp.accessMode"), mode, body));
    v->addWidget(detailRow(t("dapp.appType"), dapp.type, body));
    // This row is left out when there is no address, while missing scopes get a row with their own
    // wording.
    if (!dapp.homeUrl.value_or(QString()).isEmpty())
        v->addWidget(detailRow(t("dapp.homeUrl"), *dapp.homeUrl, body));
    QString scopes;
    if (dapp.scopes.isEmpty()) {
        scopes = t("dapp.undeclared");
    } else {
        QStringList titles;
        for (const QString &s : dapp.scopes)
            titles << DappScopes::title(s);
        scopes = titles.join(AppStrings::s(QStringLiteral("common.enumComma")));
    }
    v->addWidget(detailRow(t("dapp.scopes"), scopes, body));
    // The label column has its least width, wider when a label needs it (a gap apart from its value).
    const QList<QLabel *> labels = body->findChildren<QLabel *>(QStringLiteral("dappDetailLabel"));
    // Takes the widest need first and applies it in a second pass, so that all values start at the
    // same x. With a least width of 72 and a gap of 8, a longest text of 80 sets every label to
    // 88.
    int labelWidth = kDetailLabelWidth;
    for (QLabel *l : labels)
        labelWidth = std::max(labelWidth, l->fontMetrics().horizontalAdvance(l->text()) + kDetailLabelGap);
    for (QLabel *l : labels)
        l->setFixedWidth(labelWidth);
    return body;
}

QWidget *DappWebViewPage::showAppDetailDialog()
{
    return openDetailDialog(this, m_dapp);
}

QWidget *DappWebViewPage::openDetailDialog(QWidget *context, const DappInfo &dapp)
{
    QWidget *body = detailBody(dapp);
    auto *gotIt = new AppButton(AppButton::Kind::Text, [] { return t("dapp.gotIt"); });
    gotIt->setObjectName(QStringLiteral("dappDetailGotIt"));
    ProfileChromeDialogFrame *frame = ProfileChromeDialogFrame::open(context, t("dapp.details"), body, Web3Style::DappWindow::kDetailWidth, 0, {gotIt});
    // The frame may be null, and callers get that null back. The button's connection has the frame
    // as its context, so it ends together with the dialog.
    if (frame) {
        frame->setObjectName(QStringLiteral("dappDetailDialog"));
        QPointer<ProfileChromeDialogFrame> guard(frame);
        QObject::connect(gotIt, &QAbstractButton::clicked, frame, [guard] {
            if (guard)
                guard->closeDialog();
        });
    }
    return frame;
}

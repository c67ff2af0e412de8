#include "app/ui/page_tones.h"
#include "app/web3/browser/browser_chrome.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_overlay.h"
#include "app/ui/theme_look.h"
#include "app/web3/browser/browser_controller.h"
#include "app/web3/browser/web_view_tab.h"

#include <QClipboard>
#include <QDebug>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::web3 {

ChromeIconButton::ChromeIconButton(const QString &icon, int iconSize, QWidget *parent)
    : AppTapArea(parent), m_icon(icon), m_iconSize(iconSize)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumSize(iconSize + 8, iconSize + 8);
}

void ChromeIconButton::setIcon(const QString &icon)
{
    m_icon = icon;
    update();
}

void ChromeIconButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ChromeIconButton::setEnabledLook(bool enabled)
{
    m_enabledLook = enabled;
    setEnabled(enabled);
    update();
}

void ChromeIconButton::paintContent(QPainter &p)
{
    QColor color = m_color;
    if (!m_enabledLook)
        color.setAlpha(70);
    const QRectF box((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    AppIcons::paintNamed(p, box, m_icon, color);
}

namespace {

// The tab count: a 25 x 25 rounded square with the number of tabs.
class TabCountButton : public AppTapArea
{
public:
    TabCountButton(BrowserController *controller, QWidget *parent) : AppTapArea(parent), m_controller(controller)
    {
        setObjectName(QStringLiteral("browserTabCount"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumSize(33, 33);
        connect(this, &QAbstractButton::clicked, this, [this] { showTabs(); });
    }

protected:
    void paintContent(QPainter &p) override
    {
        const QRectF box((width() - 25) / 2.0, (height() - 25) / 2.0, 25, 25);
        p.setPen(QPen(QColor::fromRgba(BrowserTone::tabCountFrame()), 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setPen(QColor::fromRgba(BrowserTone::tabCount()));
        p.setFont(ThemeLook::font(14));
        p.drawText(box, Qt::AlignCenter, QString::number(m_controller->webViewTabs().size()));
    }

private:
    // The tabs view shows the current page's latest picture.
    void showTabs()
    {
        QPointer<BrowserController> controller(m_controller);
        WebViewTab *tab = m_controller->currentTab();
        if (!tab) {
            m_controller->showTabsView();
            return;
        }
        tab->updateScreenshot([controller] {
            if (controller)
                controller->showTabsView();
        });
    }

    BrowserController *m_controller;
};

} // namespace

BrowserToolBar::BrowserToolBar(BrowserController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("browserToolBar"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 10);
    m_back = new ChromeIconButton(QStringLiteral("arrow_back_ios_new"), 23, this);
    m_back->setObjectName(QStringLiteral("browserBack"));
    m_forward = new ChromeIconButton(QStringLiteral("arrow_forward_ios"), 23, this);
    m_forward->setObjectName(QStringLiteral("browserForward"));
    m_count = new TabCountButton(controller, this);
    m_refresh = new ChromeIconButton(QStringLiteral("refresh"), 23, this);
    m_refresh->setObjectName(QStringLiteral("browserRefresh"));
    m_more = new ChromeIconButton(QStringLiteral("more_horiz"), 23, this);
    m_more->setObjectName(QStringLiteral("browserMore"));
    for (QWidget *w : {static_cast<QWidget *>(m_back), static_cast<QWidget *>(m_forward), m_count,
                       static_cast<QWidget *>(m_refresh), static_cast<QWidget *>(m_more)}) {
        row->addStretch(1);
        row->addWidget(w);
    }
    row->addStretch(1);
    connect(m_back, &ChromeIconButton::clicked, this, [this] {
        if (WebViewTab *tab = m_controller->currentTab())
            tab->goBack();
    });
    connect(m_forward, &ChromeIconButton::clicked, this, [this] {
        if (WebViewTab *tab = m_controller->currentTab())
            tab->goForward();
    });
    connect(m_refresh, &ChromeIconButton::clicked, this, [this] {
        if (WebViewTab *tab = m_controller->currentTab())
            tab->reload();
    });
    connect(m_more, &ChromeIconButton::clicked, this, [this] { showBrowserMenuSheet(this, m_controller); });
    refresh();
}

void BrowserToolBar::refresh()
{
    WebViewTab *tab = m_controller->currentTab();
    m_back->setEnabledLook(tab && tab->canGoBack());
    m_forward->setEnabledLook(tab && tab->canGoForward());
    m_refresh->setVisible(m_controller->showRefresh());
    m_count->update();
}

void BrowserToolBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(BrowserTone::page()));
    p.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(BrowserTone::toolbarLine()));
}

// --- menu sheet --------------------------------------------------------------

namespace {

struct MenuItem
{
    QString key;
    QString label;
    QString icon;
    std::function<void()> action;
};

class MenuTile : public AppTapArea
{
public:
    MenuTile(const QString &label, const QString &icon, std::function<void()> action, QWidget *parent)
        : AppTapArea(parent), m_label(label), m_icon(icon), m_action(std::move(action))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_action)
                m_action();
        });
        // Room for a label of two lines under the box ("Open in browser" wraps
        // in English; a fixed 76 cut its second line).
        const int twoLines = QFontMetrics(ThemeLook::font(12))
                                 .boundingRect(QRect(0, 0, 64, 1000), Qt::AlignHCenter, QStringLiteral("A\nA"))
                                 .height();
        setFixedSize(64, 48 + twoLines);
        // Painted: the label is what assistive tools read.
        setAccessibleName(m_label);
    }

protected:
    void paintContent(QPainter &p) override
    {
        const QRectF box((width() - 40) / 2.0, 0, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(BrowserTone::tileFill()));
        p.drawRoundedRect(box, 12, 12);
        AppIcons::paintNamed(p, box.adjusted(9, 9, -9, -9), m_icon, QColor::fromRgba(BrowserTone::tileIcon()));
        p.setPen(QColor::fromRgba(BrowserTone::tileText()));
        p.setFont(ThemeLook::font(12));
        p.drawText(QRectF(0, 48, width(), height() - 48), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_label);
    }

private:
    QString m_label;
    QString m_icon;
    std::function<void()> m_action;
};

class MenuSheet : public QWidget
{
public:
    explicit MenuSheet(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("browserMenuSheet")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 16), 16, 16);
        p.fillPath(path, QColor::fromRgba(BrowserTone::page()));
    }
};

} // namespace

void showBrowserMenuSheet(QWidget *context, BrowserController *controller)
{
    auto *overlay = new AppOverlay(context, BrowserTone::scrim());
    auto *sheet = new MenuSheet(overlay);
    overlay->setContent(sheet);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 20, 20, 20);

    WebViewTab *tab = controller->currentTab();
    const QString url = tab ? QUrl(tab->data().url).toString() : QString();
    const QString host = QUrl(url).host();

    auto *header = new QHBoxLayout;
    auto *favicon = new QLabel(sheet);
    favicon->setObjectName(QStringLiteral("browserMenuFavicon"));
    favicon->setFixedSize(36, 36);
    favicon->setPixmap(AppIcons::pixmap(0xE4F0, 36, QColor::fromRgba(BrowserTone::favicon())));
    header->addWidget(favicon);
    header->addSpacing(10);
    auto *titles = new QVBoxLayout;
    const QString title =
        tab && !tab->title().isEmpty() ? tab->title() : controller->text(QStringLiteral("page_label"));
    auto *titleLabel = new QLabel(title, sheet);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(ThemeLook::font(15, 700));
    titleLabel->setStyleSheet(QStringLiteral("color:%1").arg(QColor::fromRgba(BrowserTone::title()).name()));
    auto *provider = new QLabel(
        controller->text(QStringLiteral("service_provided_by")).replace(QStringLiteral("{provider}"), host), sheet);
    provider->setTextFormat(Qt::PlainText);
    provider->setFont(ThemeLook::font(12));
    provider->setStyleSheet(QStringLiteral("color:%1").arg(QColor::fromRgba(BrowserTone::muted()).name()));
    titles->addWidget(titleLabel);
    titles->addSpacing(4);
    titles->addWidget(provider);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(20);

    QPointer<BrowserController> ctl(controller);
    QPointer<AppOverlay> guard(overlay);
    auto toast = [ctl](const QString &key) {
        if (ctl && ctl->callbacks().onToast)
            ctl->callbacks().onToast(ctl->text(key));
    };
    QList<MenuItem> items;
    items << MenuItem{QStringLiteral("copy_link"), controller->text(QStringLiteral("copy_link")),
                      QStringLiteral("content_copy"), [url, toast] {
                          QGuiApplication::clipboard()->setText(url);
                          toast(QStringLiteral("link_copied"));
                      }};
    items << MenuItem{QStringLiteral("open_in_browser"), controller->text(QStringLiteral("open_in_browser")),
                      QStringLiteral("open_in_browser"), [url, toast] {
                          // No browser on the machine (or none that takes the
                          // address): say so rather than doing nothing.
                          const QUrl parsed(url);
                          if (!parsed.isValid() || parsed.scheme().isEmpty() || !QDesktopServices::openUrl(parsed))
                              toast(QStringLiteral("cannot_open_browser"));
                      }};
    if (tab && tab->data().quickApp.value_or(false)) {
        items << MenuItem{QStringLiteral("create_shortcut"), controller->text(QStringLiteral("create_shortcut")),
                          QStringLiteral("add_to_home_screen"), [ctl, url] {
                              if (ctl && ctl->callbacks().onCreateShortcut)
                                  ctl->callbacks().onCreateShortcut(url);
                          }};
    }
    if (controller->showRefresh()) {
        items << MenuItem{
            QStringLiteral("refresh"),
            controller->text(QStringLiteral("refresh"), AppStrings::s(QStringLiteral("web3.menu.refresh"))),
            QStringLiteral("refresh"), [ctl] {
                if (ctl && ctl->currentTab())
                    ctl->currentTab()->reload();
            }};
    }
    items << MenuItem{QStringLiteral("share"),
                      controller->text(QStringLiteral("share"), AppStrings::s(QStringLiteral("web3.menu.share"))),
                      QStringLiteral("share"), [url, toast] {
                          // No share sheet on this desktop: the link goes to the clipboard.
                          QGuiApplication::clipboard()->setText(url);
                          toast(QStringLiteral("link_copied"));
                      }};
    items << MenuItem{QStringLiteral("favorite"), controller->text(QStringLiteral("favorite")),
                      QStringLiteral("star_border"), [ctl, toast]() {
                          if (!ctl || !ctl->currentTab())
                              return;
                          if (!ctl->callbacks().onFavorite) {
                              toast(QStringLiteral("favorite_failed"));
                              return;
                          }
                          auto task = ctl->callbacks().onFavorite(ctl->currentTab()->data());
                          QCoro::connect(std::move(task), ctl.data(), [toast](bool ok) {
                              toast(ok ? QStringLiteral("favorite_success") : QStringLiteral("favorite_failed"));
                          });
                      }};
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    for (int i = 0; i < items.size(); ++i) {
        const MenuItem item = items[i];
        auto *tile = new MenuTile(
            item.label, item.icon,
            [guard, action = item.action] {
                if (guard)
                    guard->deleteLater();
                action();
            },
            sheet);
        tile->setObjectName(QStringLiteral("browserMenu_") + item.key);
        grid->addWidget(tile, i / 5, i % 5);
    }
    column->addLayout(grid);

    auto place = [overlay, sheet] {
        const int h = sheet->sizeHint().height();
        sheet->setGeometry(0, overlay->height() - h, overlay->width(), h);
    };
    QObject::connect(overlay, &AppOverlay::resized, sheet, place);
    QObject::connect(overlay, &AppOverlay::dismissed, overlay, &QObject::deleteLater);
    place();
    overlay->show();
    overlay->raise();
    // Escape closes the sheet, not the browser behind it.
    overlay->setFocus();
}

} // namespace qv::web3

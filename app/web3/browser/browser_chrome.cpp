/*
 * Draws the wallet browser's tool bar and the menu sheet opened from it. Both act through the
 * BrowserController: the buttons ask it for the current tab at the moment of the click, so they
 * hold no tab pointer that could go stale. The bar's enabled and visible states are computed only
 * in refresh(), so a change in the tab's history or the tab count shows after the next call to it.
 * The sheet is built anew each time from the current tab, lives in an overlay that deletes itself
 * on dismissal or a tile click, and reports results through the controller's toast callback.
 */
#include "app/ui/page_tones.h"
#include "app/web3/browser/browser_chrome.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_overlay.h"
#include "app/ui/theme_look.h"
#include "app/web3/browser/browser_controller.h"
#include "app/web3/browser/browser_style.h"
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
    // The padding is the total for both sides, since the icon is painted centred.
    setMinimumSize(iconSize + Web3Style::Browser::kToolIconPadding, iconSize + Web3Style::Browser::kToolIconPadding);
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

// Sets the painted look and the widget's real enabled state together, so a button that looks faded
// also takes no clicks.
void ChromeIconButton::setEnabledLook(bool enabled)
{
    m_enabledLook = enabled;
    setEnabled(enabled);
    update();
}

void ChromeIconButton::paintContent(QPainter &p)
{
    QColor color = m_color;
    // The alpha replaces the colour's own one rather than scaling it. It is set on a copy, so
    // m_color comes back unchanged when the button is enabled again.
    if (!m_enabledLook)
        color.setAlpha(Web3Style::Browser::kDisabledIconAlpha);
    // Centres the icon at whatever size the layout gives: a 24 pixel icon in a width of 40 starts
    // at 8. Dividing by 2.0 keeps the half pixel when the difference is odd.
    const QRectF box((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
    AppIcons::paintNamed(p, box, m_icon, color);
}

namespace {

// The tab count: a rounded square with the number of tabs.
class TabCountButton : public AppTapArea
{
public:
    // The count is not stored here: paintContent reads it from the controller, so an update() is
    // enough to show a new number.
    TabCountButton(BrowserController *controller, QWidget *parent) : AppTapArea(parent), m_controller(controller)
    {
        setObjectName(QStringLiteral("browserTabCount"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumSize(Web3Style::Browser::kTabCountButton);
        connect(this, &QAbstractButton::clicked, this, [this] { showTabs(); });
    }

protected:
    void paintContent(QPainter &p) override
    {
        using namespace Web3Style::Browser;
        const QRectF box((width() - kTabCountBox) / 2.0, (height() - kTabCountBox) / 2.0, kTabCountBox, kTabCountBox);
        p.setPen(QPen(QColor::fromRgba(BrowserTone::tabCountFrame()), 1));
        // A one-pixel pen is centred on its path, so the half-pixel inset keeps the frame inside
        // the box and on whole pixels: an edge at 10 is drawn along 10.5 and covers 10 to 11.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kTabCountRadius, kTabCountRadius);
        p.setPen(kTabCount.ink());
        p.setFont(kTabCount.font());
        p.drawText(box, Qt::AlignCenter, QString::number(m_controller->webViewTabs().size()));
    }

private:
    // The tabs view shows the current page's latest picture.
    void showTabs()
    {
        // The picture may be finished after the controller is gone, so the callback holds a
        // guarded pointer and does nothing then.
        QPointer<BrowserController> controller(m_controller);
        WebViewTab *tab = m_controller->currentTab();
        // With no tab there is no picture to wait for, so the view opens at once.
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
    row->setContentsMargins(Web3Style::Browser::kToolBarPadding);
    m_back = new ChromeIconButton(QStringLiteral("arrow_back_ios_new"), Web3Style::Browser::kToolIcon, this);
    m_back->setObjectName(QStringLiteral("browserBack"));
    m_forward = new ChromeIconButton(QStringLiteral("arrow_forward_ios"), Web3Style::Browser::kToolIcon, this);
    m_forward->setObjectName(QStringLiteral("browserForward"));
    m_count = new TabCountButton(controller, this);
    m_refresh = new ChromeIconButton(QStringLiteral("refresh"), Web3Style::Browser::kToolIcon, this);
    m_refresh->setObjectName(QStringLiteral("browserRefresh"));
    m_more = new ChromeIconButton(QStringLiteral("more_horiz"), Web3Style::Browser::kToolIcon, this);
    m_more->setObjectName(QStringLiteral("browserMore"));
    // Five buttons with a stretch before each and one after the last give six equal gaps. The
    // casts bring the button types to the one type the braced list needs.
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
    // Comes last because refresh() touches the back, forward, refresh and count buttons, which
    // must exist by then.
    refresh();
}

// Brings the buttons in line with the controller's present state. Without a current tab, back and
// forward are both disabled.
void BrowserToolBar::refresh()
{
    WebViewTab *tab = m_controller->currentTab();
    m_back->setEnabledLook(tab && tab->canGoBack());
    m_forward->setEnabledLook(tab && tab->canGoForward());
    m_refresh->setVisible(m_controller->showRefresh());
    // The number is read while painting, so a repaint is all the count needs.
    m_count->update();
}

void BrowserToolBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(BrowserTone::page()));
    // Drawn after the background, which would otherwise cover this one-pixel line along the top
    // edge.
    p.fillRect(QRect(0, 0, width(), 1), QColor::fromRgba(BrowserTone::toolbarLine()));
}

// --- menu sheet --------------------------------------------------------------

namespace {

// One entry of the menu sheet. The key ends up in the tile's object name, "browserMenu_" plus the
// key, and the icon is a name for AppIcons.
struct MenuItem
{
    QString key;
    QString label;
    QString icon;
    // Runs after the sheet has been told to close, so it must capture what it needs and not reach
    // into the sheet's widgets.
    std::function<void()> action;
};

// A tile of the sheet: the icon on a rounded box, the label under it.
AppTapArea *menuTile(const QString &label, const QString &icon, std::function<void()> action, QWidget *parent)
{
    using namespace Web3Style::Browser;
    AppTapArea *tile = AppTapArea::holder(std::move(action), parent);
    // Room for a label of two lines under the box ("Open in browser" wraps
    // in English; a fixed height cut its second line).
    const int twoLines = QFontMetrics(kTileLabel.font())
                             .boundingRect(QRect(0, 0, kTileWidth, 1000), Qt::AlignHCenter, QStringLiteral("A\nA"))
                             .height();
    // Each tile gets the two-line height even when its label fits on one, so the tiles of a row
    // stay equally tall.
    tile->setFixedSize(kTileWidth, kTileLabelTop + twoLines);
    // Painted: the label is what assistive tools read.
    tile->setAccessibleName(label);
    // The label and icon are captured by value because painting happens long after this function's
    // reference arguments have ended. The tile's size is read at each paint.
    tile->setContent([tile, label, icon](QPainter &p) {
        const QRectF box((tile->width() - kTileBox) / 2.0, 0, kTileBox, kTileBox);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(BrowserTone::tileFill()));
        p.drawRoundedRect(box, kTileBoxRadius, kTileBoxRadius);
        // The inset is taken off on all four sides, so the icon is smaller than its box by twice
        // the inset.
        const qreal inset = kTileIconInset;
        AppIcons::paintNamed(p, box.adjusted(inset, inset, -inset, -inset), icon, QColor::fromRgba(BrowserTone::tileIcon()));
        p.setPen(kTileLabel.ink());
        p.setFont(kTileLabel.font());
        p.drawText(QRectF(0, kTileLabelTop, tile->width(), tile->height() - kTileLabelTop),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, label);
    });
    return tile;
}

// The sheet's background. It paints only the panel; the header and tiles are child widgets placed
// by the layout that showBrowserMenuSheet gives it.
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
        // Rounded at the top only: the lower corners fall below the window.
        const qreal radius = Web3Style::Browser::kSheetRadius;
        // The path is one radius taller than the widget, so the lower curves are clipped away.
        // With a height of 300 and a radius of 16 the path ends at 316 and its bottom rounding
        // begins at 300, just outside.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
        p.fillPath(path, QColor::fromRgba(BrowserTone::page()));
    }
};

// A plain label of the sheet in a text look.
QLabel *sheetLabel(const QString &text, const TextLook &look, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The text can be a page's own title. Plain format shows any markup in it literally, where the
    // label's default would render it as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(look.font());
    // name() gives the colour as #rrggbb, so an alpha in the look's ink is not carried over.
    label->setStyleSheet(QStringLiteral("color:%1").arg(look.ink().name()));
    return label;
}

// The sheet's header: the page's icon, its title and who provides it.
QHBoxLayout *menuHeader(QWidget *sheet, BrowserController *controller, WebViewTab *tab, const QString &origin)
{
    using namespace Web3Style::Browser;
    // Made without a parent; it gets one when the caller adds it to the sheet's column.
    auto *header = new QHBoxLayout;
    auto *favicon = new QLabel(sheet);
    favicon->setObjectName(QStringLiteral("browserMenuFavicon"));
    favicon->setFixedSize(kFavicon, kFavicon);
    // The same built-in glyph is shown for every page; the site's own icon is not loaded.
    favicon->setPixmap(AppIcons::pixmap(0xE4F0, kFavicon, QColor::fromRgba(BrowserTone::favicon())));
    header->addWidget(favicon);
    header->addSpacing(kFaviconGap);
    auto *titles = new QVBoxLayout;
    // No tab, or a page without a title yet, falls back to the general page label.
    const QString title =
        tab && !tab->title().isEmpty() ? tab->title() : controller->text(QStringLiteral("page_label"));
    titles->addWidget(sheetLabel(title, kSheetTitle, sheet));
    titles->addSpacing(kProviderGap);
    titles->addWidget(sheetLabel(
        controller->text(QStringLiteral("service_provided_by")).replace(QStringLiteral("{provider}"), origin),
        kProvider, sheet));
    // The stretch gives the titles all the width the icon leaves.
    header->addLayout(titles, 1);
    return header;
}

} // namespace

// Opens the sheet over the context widget. The address, title and origin are taken once, on
// opening, while refresh and favourite look up the current tab when clicked. The set of tiles is
// also fixed on opening: four are always there, and shortcut and refresh are added by condition.
void showBrowserMenuSheet(QWidget *context, BrowserController *controller)
{
    auto *overlay = new AppOverlay(context, BrowserTone::scrim());
    auto *sheet = new MenuSheet(overlay);
    overlay->setContent(sheet);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(Web3Style::Browser::kSheetPadding);

    WebViewTab *tab = controller->currentTab();
    const QString url = tab ? QUrl(tab->data().url).toString() : QString();
    // Who provides the page: its whole origin (scheme, host and port), as
    // the wallet's sheets name it; two sites on one host are two providers.
    const QUrl pageUrl(url);
    // A page on port 8443 with a user name, path and query is named by scheme, host and 8443
    // alone. An address without a host, such as about:blank or the empty one used when there is no
    // tab, gives an empty origin.
    const QString origin = pageUrl.host().isEmpty()
                               ? QString()
                               : pageUrl.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                                  | QUrl::RemoveUserInfo);
    column->addLayout(menuHeader(sheet, controller, tab, origin));
    column->addSpacing(Web3Style::Browser::kTilesGap);

    // Guarded pointers, because the tile actions and the favourite's result can run when the
    // controller or the overlay no longer exists.
    QPointer<BrowserController> ctl(controller);
    QPointer<AppOverlay> guard(overlay);
    // Takes a text key, not a text: the wording is looked up when the toast is shown. Captured by
    // value in the actions, it outlives this function, and it does nothing without a controller or
    // a toast callback.
    auto toast = [ctl](const QString &key) {
        if (ctl && ctl->callbacks().onToast)
            ctl->callbacks().onToast(ctl->text(key));
    };
    // The order of this list is the order of the tiles, filled row by row.
    QList<MenuItem> items;
    items << MenuItem{QStringLiteral("copy_link"), controller->text(QStringLiteral("copy_link")),
                      QStringLiteral("content_copy"), [url, toast] {
                          // This is the address from when the sheet opened, even if the page has
                          // moved on since.
                          QGuiApplication::clipboard()->setText(url);
                          toast(QStringLiteral("link_copied"));
                      }};
    items << MenuItem{QStringLiteral("open_in_browser"), controller->text(QStringLiteral("open_in_browser")),
                      QStringLiteral("open_in_browser"), [url, toast] {
                          // No browser on the machine (or none that takes the
                          // address): say so rather than doing nothing.
                          const QUrl parsed(url);
                          // The checks run left to right, so the desktop is not asked to open an
                          // empty address or one without a scheme; those go straight to the toast.
                          if (!parsed.isValid() || parsed.scheme().isEmpty() || !QDesktopServices::openUrl(parsed))
                              toast(QStringLiteral("cannot_open_browser"));
                      }};
    // An unset quickApp counts as no.
    if (tab && tab->data().quickApp.value_or(false)) {
        items << MenuItem{QStringLiteral("create_shortcut"), controller->text(QStringLiteral("create_shortcut")),
                          QStringLiteral("add_to_home_screen"), [ctl, url] {
                              if (ctl && ctl->callbacks().onCreateShortcut)
                                  ctl->callbacks().onCreateShortcut(url);
                          }};
    }
    // The same condition that shows the refresh button on the tool bar.
    if (controller->showRefresh()) {
        items << MenuItem{
            QStringLiteral("refresh"),
            controller->text(QStringLiteral("refresh"), AppStrings::s(QStringLiteral("web3.menu.refresh"))),
            QStringLiteral("refresh"), [ctl] {
                // The controller and its tab are checked at the click, so this reloads the tab
                // that is current then, or does nothing.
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
    // "Added to favorites" only once the favourite is stored.
    items << MenuItem{QStringLiteral("favorite"), controller->text(QStringLiteral("favorite")),
                      QStringLiteral("star_border"), [ctl, toast]() {
                          if (!ctl || !ctl->currentTab())
                              return;
                          // With no callback nothing can store the favourite, so the user is told
                          // it failed.
                          if (!ctl->callbacks().onFavorite) {
                              toast(QStringLiteral("favorite_failed"));
                              return;
                          }
                          auto task = ctl->callbacks().onFavorite(ctl->currentTab()->data());
                          // The controller is the context of the continuation: if it is destroyed
                          // before the store finishes, the toast is dropped.
                          QCoro::connect(std::move(task), ctl.data(), [toast](bool ok) {
                              toast(ok ? QStringLiteral("favorite_success") : QStringLiteral("favorite_failed"));
                          });
                      }};
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(Web3Style::Browser::kTileSpacing);
    grid->setVerticalSpacing(Web3Style::Browser::kTileSpacing);
    for (int i = 0; i < items.size(); ++i) {
        const MenuItem item = items[i];
        AppTapArea *tile = menuTile(
            item.label, item.icon,
            [guard, action = item.action] {
                // The sheet is closed before the action, so a toast or another window does not
                // come up under it. deleteLater waits for the event loop; deleting at once would
                // destroy this tile and the very closure that is still running.
                if (guard)
                    guard->deleteLater();
                action();
            },
            sheet);
        tile->setObjectName(QStringLiteral("browserMenu_") + item.key);
        // Row and column come from the index: with four tiles to a row, index 5 lands in row 1,
        // column 1.
        grid->addWidget(tile, i / Web3Style::Browser::kTilesPerRow, i % Web3Style::Browser::kTilesPerRow);
    }
    column->addLayout(grid);

    // Pins the sheet to the overlay's lower edge at full width and its preferred height: in an
    // overlay 800 high, a sheet that wants 300 starts at 500.
    auto place = [overlay, sheet] {
        const int h = sheet->sizeHint().height();
        sheet->setGeometry(0, overlay->height() - h, overlay->width(), h);
    };
    // The sheet is the connection's context, so the raw pointers captured in place are not used
    // once it is gone.
    QObject::connect(overlay, &AppOverlay::resized, sheet, place);
    // Deleting the overlay takes its child, the sheet, with it and clears the guard held by the
    // tiles.
    QObject::connect(overlay, &AppOverlay::dismissed, overlay, &QObject::deleteLater);
    // Sets the geometry once by hand, so the first paint does not depend on a resize having been
    // signalled.
    place();
    overlay->show();
    overlay->raise();
    // Escape closes the sheet, not the browser behind it.
    overlay->setFocus();
}

} // namespace qv::web3

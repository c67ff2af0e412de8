/*
 * Draws the open tabs as a two-column grid of painted cards and turns clicks into calls on the
 * controller. TabGridView keeps no tab list of its own: rebuild() throws the cards away and makes
 * new ones from the controller's list, at construction, on tabsChanged and after a close has
 * finished. A card only reports that it was tapped or asked to close; the view decides what
 * follows. Closing tabs is asynchronous, and clearing them all first goes through m_confirm, so
 * the code after those steps runs later, from callbacks.
 */
#include "app/web3/browser/tab_grid_view.h"

#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_icons.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "app/web3/browser/browser_chrome.h"
#include "app/web3/browser/browser_controller.h"
#include "app/web3/browser/browser_style.h"
#include "app/web3/browser/web_view_tab.h"

#include <QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::web3 {

// The current mark and the accessible name are fixed here, so a change reaches them only when
// rebuild() makes a new card; the painted title is read from the tab at each paint.
TabGridItem::TabGridItem(WebViewTab *tab, bool current, QWidget *parent)
    : AppTapArea(parent), m_tab(tab), m_current(current)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setObjectName(QStringLiteral("webviewTabGridItem"));
    // The painted card says its page's title to screen readers.
    setAccessibleName(tab ? tab->title() : QString());
    setFixedHeight(Web3Style::Browser::kCardHeight);
    setMinimumWidth(Web3Style::Browser::kCardMinWidth);
    connect(this, &QAbstractButton::clicked, this, &TabGridItem::activate);
}

// Painting and the hit test in activate() both use this rectangle, so the mark and its tap zone
// move together. On a card 200 wide it starts at 200 - 10 - 20 = 170 and ends at 190.
QRectF TabGridItem::closeRect() const
{
    using namespace Web3Style::Browser;
    return QRectF(width() - kCardPadding - kCardClose, kCardPadding, kCardClose, kCardClose);
}

void TabGridItem::paintContent(QPainter &p)
{
    using namespace Web3Style::Browser;
    // Half a pixel in on each side, so the 1-pixel outline drawn on this rectangle at the end
    // covers whole pixels and stays inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, kCardRadius, kCardRadius);
    p.fillPath(shape, MobileTone::color(&MobileTone::surface));
    p.setClipPath(shape);
    // Header: favicon, title, close.
    const QRectF icon(kCardPadding, kCardPadding, kCardIcon, kCardIcon);
    QPainterPath iconShape;
    iconShape.addRoundedRect(icon, kCardIconRadius, kCardIconRadius);
    p.fillPath(iconShape, MobileTone::color(&MobileTone::fillMuted));
    AppIcons::paint(p, icon.adjusted(kCardIconInset, kCardIconInset, -kCardIconInset, -kCardIconInset), 0xE4F0,
                    MobileTone::color(&MobileTone::hint));
    p.setPen(kCardTitle.ink());
    const QFont font = kCardTitle.font();
    p.setFont(font);
    // The title gets what is left between icon and close mark, less a gap on each side. On a card
    // 200 wide that is 170 - 34 - 12 = 124, from 40 to 164.
    const QRectF titleBox(icon.right() + kCardTitleGap, kCardPadding,
                          closeRect().left() - icon.right() - 2 * kCardTitleGap, kCardIcon);
    p.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(m_tab->title(), Qt::ElideRight, int(titleBox.width())));
    AppIcons::paintNamed(p, closeRect(), QStringLiteral("close"), MobileTone::color(&MobileTone::textSecondary));
    // The screenshot, covering the width from the top.
    const QRectF shotBox(kCardPadding, kShotTop, width() - 2 * kCardPadding, kShotHeight);
    // Without a screenshot, or with bytes that do not decode as an image, this area keeps the
    // card's surface colour.
    if (const auto shot = m_tab->screenshot()) {
        QImage image;
        if (image.loadFromData(*shot)) {
            QPainterPath shotShape;
            shotShape.addRoundedRect(shotBox, kShotRadius, kShotRadius);
            // setClipPath replaces the card's clip instead of narrowing it, so the painter is
            // saved here and restored after the picture.
            p.save();
            p.setClipPath(shotShape);
            // Scaling by width keeps the proportions, and the source rectangle then cuts off the
            // bottom. On a card 200 wide, a 900 x 1800 picture becomes 180 x 360, of which the top
            // 100 rows are drawn.
            const QImage scaled = image.scaledToWidth(int(shotBox.width()), Qt::SmoothTransformation);
            p.drawImage(shotBox.topLeft(), scaled,
                        QRectF(0, 0, scaled.width(), std::min<qreal>(scaled.height(), kShotHeight)));
            p.restore();
        }
    }
    // The outline is centred on the card's edge, so with the clip still on, its outer half would
    // be cut away.
    p.setClipping(false);
    if (m_current) {
        p.setPen(QPen(MobileTone::color(&MobileTone::accent), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(card, kCardRadius, kCardRadius);
    }
}

void TabGridItem::mousePressEvent(QMouseEvent *event)
{
    // clicked carries no position, so the press point is kept for activate(). It is where the
    // press began that counts, not where the button was released.
    m_pressAt = event->position();
    AppTapArea::mousePressEvent(event);
}

void TabGridItem::activate()
{
    // Taking the point out leaves nothing behind for the next click. A click with no stored press
    // counts as a tap on the card.
    const std::optional<QPointF> at = std::exchange(m_pressAt, std::nullopt);
    const qreal slack = Web3Style::Browser::kCardCloseSlack;
    // The slack widens the 20-pixel mark to a 32-pixel square; on a card 200 wide it covers x from
    // 164 to 196 and y from 4 to 36.
    if (at && closeRect().adjusted(-slack, -slack, slack, slack).contains(*at))
        emit closeRequested();
    else
        emit tapped();
}

TabGridView::TabGridView(BrowserController *controller, std::function<void()> back, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_back(std::move(back))
{
    setObjectName(QStringLiteral("webviewTabsView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("tabsAppBar"));
    bar->setFixedHeight(Web3Style::Browser::kTabsBarHeight);
    bar->setAutoFillBackground(true);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(Web3Style::Browser::kTabsBarPadding);
    auto *close = new ChromeIconButton(QStringLiteral("close"), Web3Style::Browser::kTabsCloseIcon, bar);
    close->setObjectName(QStringLiteral("tabsClose"));
    connect(close, &ChromeIconButton::clicked, this, &TabGridView::closeOrBack);
    auto *title = new QLabel(controller->text(QStringLiteral("manage_tabs")), bar);
    title->setFont(Web3Style::Browser::kTabsTitle.font());
    title->setAlignment(Qt::AlignCenter);
    barRow->addWidget(close);
    barRow->addWidget(title, 1);
    // Offsets the close button on the left, so that the title is centred in the whole bar and not
    // just in the space beside the button.
    barRow->addSpacing(Web3Style::Browser::kTabsTitleBalance);
    column->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_body = new QWidget;
    m_grid = new QGridLayout(m_body);
    m_grid->setContentsMargins(Web3Style::Browser::kTabsGridPadding);
    m_grid->setHorizontalSpacing(Web3Style::Browser::kTabsGridSpacing);
    m_grid->setVerticalSpacing(Web3Style::Browser::kTabsGridSpacing);
    m_grid->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_body);
    // These calls must stay after setWidget(), which switches the body's background fill on. With
    // both fills off, the page tone from paintEvent() shows between the cards.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("tabsEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    auto *emptyIcon = new QLabel(m_empty);
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto *emptyText = new QLabel(controller->text(QStringLiteral("no_dapps_in_manage")), m_empty);
    emptyText->setFont(Web3Style::Browser::kEmptyText.font());
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    emptyColumn->addSpacing(Web3Style::Browser::kEmptyTextGap);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    // Has the same stretch as the scroll area; rebuild() shows one of the two, and that one fills
    // the space between the bars.
    column->addWidget(m_empty, 1);

    auto *bottom = new QWidget(this);
    bottom->setAutoFillBackground(true);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(Web3Style::Browser::kTabsBottomPadding);
    auto *clear = new QPushButton(controller->text(QStringLiteral("clear_all")), bottom);
    clear->setObjectName(QStringLiteral("tabsClearAll"));
    clear->setFlat(true);
    clear->setFont(Web3Style::Browser::kClearAll.font());
    clear->setCursor(Qt::PointingHandCursor);
    connect(clear, &QPushButton::clicked, this, &TabGridView::clearAll);
    auto *add = new ChromeIconButton(QStringLiteral("add_box"), Web3Style::Browser::kNewTabIcon, bottom);
    add->setObjectName(QStringLiteral("tabsNewTab"));
    connect(add, &ChromeIconButton::clicked, this, [this] { m_controller->newTab(); });
    auto *complete = new QPushButton(controller->text(QStringLiteral("complete")), bottom);
    complete->setObjectName(QStringLiteral("tabsComplete"));
    complete->setFlat(true);
    complete->setCursor(Qt::PointingHandCursor);
    connect(complete, &QPushButton::clicked, this, &TabGridView::closeOrBack);
    bottomRow->addWidget(clear);
    bottomRow->addStretch(1);
    bottomRow->addWidget(add);
    bottomRow->addStretch(1);
    bottomRow->addWidget(complete);
    column->addWidget(bottom);

    // The page's colours from the theme in force, again whenever it changes.
    const auto paintColours = [bar, bottom, title, emptyText, emptyIcon, clear, complete, close, add] {
        for (QWidget *w : {bar, bottom}) {
            QPalette palette = w->palette();
            palette.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
            w->setPalette(palette);
        }
        // Both labels share this loop, but each takes the ink of its own text look.
        for (QLabel *label : {title, emptyText}) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, (label == title ? Web3Style::Browser::kTabsTitle : Web3Style::Browser::kEmptyText).ink());
            label->setPalette(palette);
        }
        clear->setStyleSheet(QStringLiteral("color:%1;border:none").arg(Web3Style::Browser::kClearAll.ink().name()));
        complete->setStyleSheet(QStringLiteral("color:%1;border:none").arg(MobileTone::color(&MobileTone::text).name()));
        emptyIcon->setPixmap(AppIcons::pixmap(0xE4F0, Web3Style::Browser::kEmptyIcon, MobileTone::color(&MobileTone::icon)));
        close->setColor(MobileTone::color(&MobileTone::text));
        add->setColor(MobileTone::color(&MobileTone::text));
    };
    // Colours the widgets for the first showing; the same function is then handed over for later
    // theme changes.
    paintColours();
    ThemeLook::follow(this, paintColours);

    // The default way to ask, which setConfirm() can replace. The answer arrives through a
    // callback because the dialog is a coroutine task that finishes later.
    m_confirm = [this](std::function<void(bool)> answer) {
        auto task = showAppConfirmDialog(this, m_controller->text(QStringLiteral("tips")),
                                         m_controller->text(QStringLiteral("clear_all_dapps_confirm")));
        // A dialog that ends without a result counts as "no", so dismissing it closes no tabs.
        // With the view as context, the answer is dropped if the view is destroyed first.
        QCoro::connect(std::move(task), this, [answer](std::optional<bool> ok) { answer(ok.value_or(false)); });
    };
    connect(controller, &BrowserController::tabsChanged, this, &TabGridView::rebuild);
    // Fills the grid for the first time; it needs the body, the scroll area and the empty state
    // made above.
    rebuild();
}

// Serves both the close mark and the "complete" button. With no tabs left there is no page to
// return to, so the whole browser closes; otherwise the `back` callback runs, if one was given.
void TabGridView::closeOrBack()
{
    if (m_controller->webViewTabs().isEmpty())
        m_controller->closeBrowser();
    else if (m_back)
        m_back();
}

QList<TabGridItem *> TabGridView::items() const
{
    // Cards are direct children of the body and are created in tab order, so the list comes out in
    // that order too.
    return m_body->findChildren<TabGridItem *>(QString(), Qt::FindDirectChildrenOnly);
}

void TabGridView::rebuild()
{
    for (TabGridItem *item : items())
        delete item;
    const auto tabs = m_controller->webViewTabs();
    const int current = m_controller->currentTabIndex();
    for (int i = 0; i < tabs.size(); ++i) {
        auto *item = new TabGridItem(tabs[i], i == current, m_body);
        // The handlers hold a guarded pointer, as the tab may be destroyed while its card still
        // stands; the click then does nothing.
        QPointer<WebViewTab> tab(tabs[i]);
        connect(item, &TabGridItem::tapped, this, [this, tab] {
            if (tab)
                m_controller->selectTab(tab);
        });
        connect(item, &TabGridItem::closeRequested, this, [this, tab] {
            // The card stays until the close has finished, and the grid is then rebuilt from what
            // the controller still lists.
            if (tab)
                QCoro::connect(m_controller->closeTab(tab), this, [this] { rebuild(); });
        });
        // Fills row by row, two cards to a row: the tab at index 5 lands in row 2, column 1.
        m_grid->addWidget(item, i / 2, i % 2);
    }
    m_scroll->setVisible(!tabs.isEmpty());
    m_empty->setVisible(tabs.isEmpty());
}

// Nothing is closed before the answer is yes. The callback may be held by a replaced m_confirm for
// longer than the view lives, hence the guarded pointer.
void TabGridView::clearAll()
{
    QPointer<TabGridView> self(this);
    m_confirm([self](bool ok) {
        if (!self || !ok)
            return;
        QCoro::connect(self->m_controller->closeAllTabs(), self.data(), [self] {
            if (self)
                self->rebuild();
        });
    });
}

void TabGridView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), MobileTone::color(&MobileTone::page));
}

} // namespace qv::web3

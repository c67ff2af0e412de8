/*
 * Paints popup cards with soft shadows and runs a menu that answers once, with a chosen key or a
 * dismissal. open() puts the menu on an overlay without a barrier colour; a release on a row or
 * the overlay's dismissed() leads to end(), which emits finished() and then has the overlay
 * deleted together with the menu. Painting, hit testing and text layout share itemRect(), so they
 * agree on where a row is. showAppPopupMenu() wraps the exchange in a coroutine.
 */
#include "app/ui/app_popup.h"

#include "app/core/async/signal_wait.h"
#include "app/ui/app_icons.h"

#include <QCoroSignal>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kShadowMargin = 12; // room for the menu's shadow around the card
constexpr int kRowHeight = 32;
// Red entries: 4.5:1 on the light and the dark menu surface.
constexpr QRgb kAppPopupDangerLight = 0xFFD83B3B;
constexpr QRgb kAppPopupDangerDark = 0xFFFA5151;

QColor popupBorder()
{
    return QColor::fromRgba(AppTheme::isDark() ? AppTheme::cardBorder() : 0xFFE6E6E6);
}

QColor popupBackground()
{
    return QColor::fromRgba(AppTheme::isDark() ? 0xFF1C1C1C : 0xFFFFFFFF);
}

} // namespace

// Imitates a blur with stacked translucent rounded rectangles, the widest first. Blur 18 gives 9
// layers that reach from 9 down to 1 beyond the card. The layers also fill the card's own area, so
// the card must be painted after the shadow.
void paintCardShadow(QPainter &painter, const QRectF &card, qreal radius, QColor color, qreal blur, qreal dy)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // At least one layer, since a blur below 2 would otherwise make the divisions below divide by
    // zero.
    const int steps = std::max(1, int(blur / 2));
    const qreal alpha = color.alphaF();
    for (int i = steps; i >= 1; --i) {
        const qreal spread = blur * i / steps / 2;
        QColor c = color;
        // Inner layers are stronger: with 9 steps the outermost gets about 2% of the colour's
        // alpha and the innermost about 18%. Where they overlap they add up to a soft falloff.
        c.setAlphaF(alpha / steps * 1.6 * (1.0 - qreal(i - 1) / steps));
        painter.setBrush(c);
        painter.drawRoundedRect(card.translated(0, dy).adjusted(-spread, -spread, spread, spread), radius + spread,
                                radius + spread);
    }
    painter.restore();
}

// ---------------------------------------------------------------------------

AppPopupSurface::AppPopupSurface(QWidget *child, int width, int maxHeight, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    // Shadow room: 18 blur + 6 down below, less above.
    setContentsMargins(12, 8, 12, 20);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(contentsMargins() + QMargins(1, 1, 1, 1));
    if (child) {
        child->setParent(this);
        layout->addWidget(child);
    }
    // A given width is fixed but capped: 400 becomes a card of 320 in a widget of 344, with 12 on
    // both sides for the shadow. Without a width, 320 is only the upper limit.
    const int cardWidth = width > 0 ? std::min(width, 320) : 320;
    setMaximumWidth(cardWidth + 24);
    if (width > 0)
        setFixedWidth(cardWidth + 24);
    // The limit is meant for the card, so the 8 above and 20 below are added.
    if (maxHeight > 0)
        setMaximumHeight(maxHeight + 28);
}

QRect AppPopupSurface::cardRect() const
{
    return rect().marginsRemoved(contentsMargins());
}

void AppPopupSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child) {
        // Clip the content to the card's rounded corners.
        QPainterPath path;
        // Radius 5 is the card's 6 less its 1-px border. A mask is a fixed region in the child's
        // own coordinates, so it has to be made again after a resize.
        path.addRoundedRect(QRectF(0, 0, m_child->width(), m_child->height()), 5, 5);
        m_child->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
}

void AppPopupSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const bool dark = AppTheme::isDark();
    // Two shadows: a wide one that lifts the card and, below, a tight one that marks its edge.
    paintCardShadow(p, card, 6, QColor(0, 0, 0, dark ? 102 : 31), 18, 6);
    paintCardShadow(p, card, 6, QColor(0, 0, 0, dark ? 51 : 10), 4, 1);
    p.setPen(QPen(popupBorder(), 1));
    p.setBrush(popupBackground());
    // Moved in by half a pixel so that the 1-px pen covers whole pixels instead of smearing over
    // two.
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// ---------------------------------------------------------------------------

AppPopupMenu::AppPopupMenu(QList<AppPopupItem> items, QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
{
    setObjectName(QStringLiteral("app-popup-menu"));
    // Without tracking, move events come only while a button is held, and the hover row would not
    // follow the mouse.
    setMouseTracking(true);
    setContentsMargins(kShadowMargin, kShadowMargin / 2, kShadowMargin, kShadowMargin + 4);
    // Must come after the margins are set, because sizeHint() reads them.
    setFixedSize(sizeHint());
}

QSize AppPopupMenu::sizeHint() const
{
    // Rounded up: a width rounded down from a fractional advance elides the label.
    const QFontMetricsF fm(ThemeLook::font(13, 400));
    int widest = 0;
    for (const AppPopupItem &item : m_items)
        widest = std::max(widest, int(std::ceil(fm.horizontalAdvance(item.label))));
    // Room for an icon is counted even if no entry has one. A widest label of 100 gives a card of
    // 157 and, with the margins, a widget of 181. Labels too long for the 220 limit are elided by
    // shownLabel().
    const int card = std::clamp(16 + 15 + 10 + widest + 16, 136, 220);
    const QMargins m = contentsMargins();
    return {card + m.left() + m.right(), int(m_items.size()) * kRowHeight + 8 + m.top() + m.bottom()};
}

QRect AppPopupMenu::itemRect(int index) const
{
    const QRect card = rect().marginsRemoved(contentsMargins());
    // The 4 is the upper half of the 8 that sizeHint() adds to the height, so both must change
    // together. Row 2 starts 68 below the card's top.
    return {card.left(), card.top() + 4 + index * kRowHeight, card.width(), kRowHeight};
}

QRect AppPopupMenu::textRect(int index) const
{
    const QRect row = itemRect(index);
    const AppPopupItem &item = m_items[index];
    // An entry without an icon starts its text where the icon would be. The index must be valid
    // here; shownLabel() checks it before calling.
    const int left = row.left() + 16 + (item.icon || !item.iconName.isEmpty() ? 15 + 10 : 0);
    // 16 of room on the right; QRect::right() is one short of the row's end.
    return {left, row.top(), row.left() + row.width() - 16 - left, row.height()};
}

QString AppPopupMenu::shownLabel(int index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    const QFontMetrics fm(ThemeLook::font(13, 400));
    return fm.elidedText(m_items[index].label, Qt::ElideRight, textRect(index).width());
}

// Gives -1 over the shadow margin and over the 4-px strips above the first and below the last row.
int AppPopupMenu::rowAt(QPoint pos) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (itemRect(i).contains(pos))
            return i;
    return -1;
}

void AppPopupMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = rect().marginsRemoved(contentsMargins());
    const bool dark = AppTheme::isDark();
    paintCardShadow(p, card, 6, QColor(0, 0, 0, dark ? 102 : 51), 12, 4);
    p.setPen(QPen(popupBorder(), 1));
    p.setBrush(popupBackground());
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    const QFont font = ThemeLook::font(13, 400);
    for (int i = 0; i < m_items.size(); ++i) {
        const AppPopupItem &item = m_items[i];
        const QRect row = itemRect(i);
        // Kept off the outer pixel on both sides, so the hover fill does not cover the card's
        // border.
        if (i == m_hover)
            p.fillRect(row.adjusted(1, 0, -1, 0), QColor::fromRgba(AppTheme::listRowHover()));
        const QRgb danger = AppTheme::isDark() ? kAppPopupDangerDark : kAppPopupDangerLight;
        const QColor iconColor = QColor::fromRgba(item.danger ? danger : AppTheme::textSecondary());
        const QColor textColor = QColor::fromRgba(item.danger ? danger : AppTheme::textPrimary());
        // The centre of a 32-high QRect is 15 below its top, so the icon starts 8 below the row's
        // top, on a whole pixel.
        const QRectF icon(row.left() + 16, row.center().y() - 7.5 + 0.5, 15, 15);
        if (item.icon)
            AppIcons::paint(p, icon, item.icon, iconColor);
        else if (!item.iconName.isEmpty())
            AppIcons::paintNamed(p, icon, item.iconName, iconColor);
        p.setFont(font);
        p.setPen(textColor);
        p.drawText(textRect(i), Qt::AlignVCenter | Qt::AlignLeft, shownLabel(i));
    }
}

void AppPopupMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (row != m_hover) {
        m_hover = row;
        setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void AppPopupMenu::leaveEvent(QEvent *)
{
    m_hover = -1;
    update();
}

void AppPopupMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the place of the release counts, not the button or where the press was. A release
    // outside the rows leaves the menu open.
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        choose(row);
}

void AppPopupMenu::choose(int index)
{
    if (index >= 0 && index < m_items.size())
        end(true, m_items[index].key);
}

void AppPopupMenu::end(bool chosen, const QString &key)
{
    // The first outcome wins. The overlay lives on until its deferred deletion, and a dismissal or
    // release in that time must not send a second answer.
    if (m_done)
        return;
    m_done = true;
    emit finished(chosen, key);
    // The overlay is the menu's parent, so this ends both. It is deferred because end() may be
    // running inside a mouse handler of either.
    if (m_overlay)
        m_overlay->deleteLater();
}

AppPopupMenu *AppPopupMenu::open(QWidget *context, QPoint globalPosition, QList<AppPopupItem> items)
{
    // No overlay is made for an empty list; callers have to expect null.
    if (items.isEmpty())
        return nullptr;
    auto *overlay = new AppOverlay(context, 0);
    auto *menu = new AppPopupMenu(std::move(items), overlay);
    menu->m_overlay = overlay;
    // The card's corner at the point, kept inside the window.
    const QPoint local = overlay->mapFromGlobal(globalPosition);
    const QMargins m = menu->contentsMargins();
    // The widget is larger than the card by its shadow margins, so it is moved back by them to
    // bring the card's corner to the point.
    QPoint topLeft(local.x() - m.left(), local.y() - m.top());
    const QSize area = overlay->size();
    // The shadow may hang over the window's edge, the card may not: in a window 800 wide a
    // 181-wide menu goes no further right than 631, where its card ends at 800. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    topLeft.setX(std::clamp(topLeft.x(), -m.left(), std::max(-m.left(), area.width() - menu->width() + m.right())));
    // Opening upwards puts the card's bottom at the point. Three entries make a height of 126, so
    // at y 550 in a 600-high window the card would end at 654; the widget goes to 440 and the card
    // ends at 550.
    if (topLeft.y() + menu->height() - m.bottom() > area.height())
        topLeft.setY(local.y() - menu->height() + m.bottom()); // open upwards
    // Applied last, because opening upwards can push the card above the window; then its top edge
    // is held at the window's.
    topLeft.setY(std::max(topLeft.y(), -m.top()));
    menu->move(topLeft);
    overlay->setContent(menu);
    // The menu is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards.
    QObject::connect(overlay, &AppOverlay::dismissed, menu, [menu] { menu->end(false, {}); });
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    return menu;
}

QCoro::Task<std::optional<QString>> showAppPopupMenu(QWidget *context, QPoint globalPosition,
                                                     QList<AppPopupItem> items)
{
    AppPopupMenu *menu = AppPopupMenu::open(context, globalPosition, std::move(items));
    if (!menu)
        co_return std::nullopt;
    auto signalled = qv::signalOrGone(menu, &AppPopupMenu::finished);
    const auto result = co_await signalled;
    // An empty result counts as a dismissal. The optional keeps "nothing chosen" apart from an
    // entry whose key is an empty string.
    if (!result || !std::get<0>(*result))
        co_return std::nullopt;
    co_return std::get<1>(*result);
}

// The point is compared in the coordinates of the context's window, not in screen coordinates. The
// key is an object name, tried on the window itself first and then on its descendants; a hidden
// target contains nothing.
bool popupContainsGlobal(QWidget *context, const QString &key, QPoint windowPoint)
{
    if (!context)
        return false;
    QWidget *window = context->window();
    const auto *target = window->objectName() == key ? window : window->findChild<QWidget *>(key);
    if (!target || !target->isVisible())
        return false;
    const QRect box(target->mapTo(window, QPoint(0, 0)), target->size());
    return box.contains(windowPoint);
}

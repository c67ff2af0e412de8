/*
 * Draws a vertical rail of selectable entries and reports clicks on them. A click does not move
 * the selection by itself: the entry emits clicked(), the rail passes the index to its callback,
 * and the highlight changes when setSelectedIndex() is called. An entry keeps the state of its
 * background in one number, the wash, which fadeTo() moves and paintEvent() turns into a colour.
 * New items rebuild the entries, while a badge change alters one entry in place.
 */
#include "app/ui/app_nav_rail.h"

#include "app/ui/app_icons.h"
#include "app/ui/window_chrome.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr QRgb kBadgeRed = 0xFFFA5151;

// Blends channel by channel, alpha included, with t clamped to 0..1: a quarter of the way from
// alpha 0 to alpha 0.4 gives 0.1.
QColor mix(QColor a, QColor b, qreal t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
} // namespace

NavRailEntry::NavRailEntry(NavRailItem item, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_fade(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_fade->setDuration(120);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_wash = v.toReal();
        update();
    });
    setFixedSize(sizeHint());
    // The height comes from the label font's metrics, so a repaint alone is not enough when the
    // look changes.
    ThemeLook::follow(this, [this] {
        setFixedSize(sizeHint());
        update();
    });
}

QString NavRailEntry::badgeText(int badge)
{
    if (badge <= 0)
        return {};
    return badge > 99 ? QStringLiteral("99+") : QString::number(badge);
}

QSize NavRailEntry::sizeHint() const
{
    // Measured with weight 600, the one a selected label uses, so that selecting an entry does not
    // change its size. A font height of 15 gives 9 + 24 + 4 + 15 + 9 = 61.
    const QFontMetrics fm(ThemeLook::font(11, 600));
    return {58, 9 + 24 + 4 + fm.height() + 9};
}

void NavRailEntry::setItem(NavRailItem item)
{
    m_item = std::move(item);
    update();
}

void NavRailEntry::fadeTo(qreal target)
{
    m_fade->stop();
    m_fade->setStartValue(m_wash);
    m_fade->setEndValue(target);
    if (isVisible())
        ThemeLook::animate(m_fade);
    else
        m_wash = target;
    update();
}

void NavRailEntry::setSelected(bool selected)
{
    // setSelectedIndex() calls this on all entries; those that keep their state must not restart
    // their fade.
    if (selected == m_selected)
        return;
    m_selected = selected;
    // An entry deselected under the mouse falls back to the hover wash, not to none.
    fadeTo(m_selected ? 2 : (m_hovered ? 1 : 0));
}

void NavRailEntry::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    fadeTo(m_selected ? 2 : 1);
    QWidget::enterEvent(event);
}

void NavRailEntry::leaveEvent(QEvent *event)
{
    m_hovered = false;
    fadeTo(m_selected ? 2 : 0);
    QWidget::leaveEvent(event);
}

void NavRailEntry::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the entry cancels the click, since the release still comes to the widget
    // that was pressed.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

QRectF NavRailEntry::iconRect() const
{
    return {(width() - 24) / 2.0, 9, 24, 24};
}

QRectF NavRailEntry::badgeRect() const
{
    const QString text = badgeText(m_item.badge);
    if (text.isEmpty())
        return {};
    const QFontMetricsF fm(ThemeLook::font(10, 600));
    const qreal w = std::max<qreal>(16, fm.horizontalAdvance(text) + 8);
    // In a 58-wide entry the icon ends at 41, so the pill ends at 49. A 16-wide pill starts at 33,
    // and longer texts grow to the left.
    const QRectF icon = iconRect();
    // 4 above the icon's top, reaching 8 beyond its right edge.
    return {icon.right() + 8 - w, icon.top() - 4, w, 16};
}

void NavRailEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor clear = QColor::fromRgba(AppTheme::navRailItemHover()) ;
    // The hover colour with alpha 0, so that fading in changes the opacity only and does not pass
    // through a darker tint.
    QColor transparent = clear;
    transparent.setAlpha(0);
    const QColor hover = QColor::fromRgba(AppTheme::navRailItemHover());
    const QColor selected = QColor::fromRgba(AppTheme::navRailItemSelected());
    // Two blends joined at 1: below it the hover colour fades in, above it hover turns into
    // selected. A wash of 1.5 is halfway between those two.
    const QColor wash = m_wash <= 1 ? mix(transparent, hover, m_wash) : mix(hover, selected, m_wash - 1);
    if (wash.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // Ink, icon and label weight follow the flags and switch at once; only the background is
    // animated.
    const QColor ink = QColor::fromRgba(m_selected  ? AppTheme::navRailIconActive()
                                        : m_hovered ? AppTheme::navRailIconHover()
                                                    : AppTheme::navRailIcon());
    // An item without an active icon (0) keeps its normal one when selected.
    const uint icon = m_selected && m_item.activeIcon ? m_item.activeIcon : m_item.icon;
    AppIcons::paint(p, iconRect(), icon, ink);

    const QFont font = ThemeLook::font(11, m_selected ? 600 : 400);
    p.setFont(font);
    p.setPen(ink);
    const QRectF label(0, 9 + 24 + 4, width(), QFontMetricsF(font).height());
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(font).elidedText(m_item.label ? m_item.label() : QString(), Qt::ElideRight, width()));

    const QRectF pill = badgeRect();
    if (!pill.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kBadgeRed));
        p.drawRoundedRect(pill, 8, 8);
        QFont badgeFont = ThemeLook::font(10, 600);
        badgeFont.setPixelSize(10); // the pill keeps its size
        p.setFont(badgeFont);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, badgeText(m_item.badge));
    }
}

// ---------------------------------------------------------------------------

AppNavRail::AppNavRail(QList<NavRailItem> items, int selectedIndex, OnSelect onSelect, QWidget *header,
                       QWidget *footer, QWidget *parent)
    : QWidget(parent)
    , m_selected(selectedIndex)
    , m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("app-nav-rail"));
    setFixedWidth(68);
    auto *column = new QVBoxLayout(this);
    // The free pixel on the right is where paintEvent() draws the border, clear of the child
    // widgets.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    auto *top = WindowChrome::dragArea();
    top->setFixedHeight(48);
    column->addWidget(top);
    if (header)
        column->addWidget(header, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    // The entries have a layout of their own, so rebuild() can fill it again without touching the
    // header and footer around it. It must exist before the rebuild() call below.
    m_entryBox = new QVBoxLayout;
    m_entryBox->setSpacing(8);
    m_entryBox->setContentsMargins(0, 0, 0, 8);
    column->addLayout(m_entryBox);
    column->addWidget(WindowChrome::dragArea(), 1);
    if (footer)
        column->addWidget(footer, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    rebuild(std::move(items));
}

void AppNavRail::rebuild(QList<NavRailItem> items)
{
    // Deleting the widgets also takes them out of the layout, so the new entries do not line up
    // behind old ones.
    qDeleteAll(m_entries);
    m_entries.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *entry = new NavRailEntry(items[i], this);
        entry->setObjectName(QStringLiteral("nav-rail-entry-%1").arg(i));
        // The new entry is not visible yet, so it gets its selected wash without a fade.
        entry->setSelected(i == m_selected);
        // The captured index stays right because entries are not reordered; a new list makes new
        // entries and connections.
        connect(entry, &NavRailEntry::clicked, this, [this, i] {
            if (m_onSelect)
                m_onSelect(i);
        });
        m_entryBox->addWidget(entry, 0, Qt::AlignHCenter);
        m_entries.append(entry);
    }
}

void AppNavRail::setItems(QList<NavRailItem> items)
{
    rebuild(std::move(items));
}

void AppNavRail::setSelectedIndex(int index)
{
    // The callback is not called from here. An index without an entry, such as -1, leaves nothing
    // highlighted, and the value is kept for the next rebuild().
    m_selected = index;
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries[i]->setSelected(i == index);
}

void AppNavRail::setBadge(int index, int badge)
{
    // entry() gives null for an index out of range, so such a call does nothing.
    if (NavRailEntry *e = entry(index)) {
        NavRailItem item = e->item();
        item.badge = badge;
        e->setItem(item);
    }
}

void AppNavRail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(AppTheme::navRailBg()));
    p.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(AppTheme::navRailItemHover()));
}

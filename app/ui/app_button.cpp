/*
 * Paints and measures a push button from a Style held as data. currentStyle() picks the checked or
 * the normal style, and sizeHint(), currentFill() and paintEvent() read their values through it,
 * so size and look agree. Setters that can change the size also call updateGeometry(), while
 * colour setters just repaint. Theme changes and toggling go through restyle(), and hover, focus
 * and busy state are kept in members that the next paint reads.
 */
#include "app/ui/app_button.h"

#include "app/ui/app_icons.h"
#include "app/ui/app_spinner.h"
#include "app/ui/keyboard_focus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// A text button is a style whose fill is left empty; currentFill() and paintEvent() test for that
// rather than for the kind.
AppButton::Style kindStyle(AppButton::Kind kind)
{
    AppButton::Style style;
    if (kind == AppButton::Kind::Filled) {
        style.fill = &AppTheme::filledButtonBg;
        style.foreground = fixedColor(0xFFFFFFFF);
    } else {
        style.foreground = &AppTheme::textButtonFg;
    }
    return style;
}

} // namespace

AppButton::AppButton(Kind kind, AppLabel::TextSource label, QWidget *parent)
    : AppButton(kindStyle(kind), std::move(label), parent)
{
}

AppButton::AppButton(Style style, AppLabel::TextSource label, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(std::move(style))
    , m_label(std::move(label))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::watchInput();
    KeyboardFocus::clickOnEnter(this); // Enter and Return click it as Space does
    // The widget's font is the label's (tools that read the widget see what is painted).
    setFont(ThemeLook::font(m_style.textSize, m_style.weight));
    ThemeLook::follow(this, [this] { restyle(); });
    // The checked style may have another weight or text size, so toggling has to measure again as
    // well as repaint.
    connect(this, &QAbstractButton::toggled, this, [this] { restyle(); });
}

AppButton *AppButton::tab(AppLabel::TextSource label, ColorRef indicator, QWidget *parent)
{
    Style rest;
    rest.foreground = &AppTheme::textSecondary;
    rest.hoverFill = fixedColor(0x00000000); // a tab shows no wash
    rest.pressedFill = rest.hoverFill;
    // A transparent fill still counts as a fill: currentFill() then skips the wash of the label
    // colour, and the focus ring is drawn inside the box in the label's colour.
    rest.fill = rest.hoverFill;
    rest.radius = 0;
    rest.textSize = 14;
    rest.weight = 500;
    Style current = rest;
    current.foreground = &AppTheme::textPrimary;
    current.weight = 600;
    current.indicator = std::move(indicator);
    auto *button = new AppButton(rest, std::move(label), parent);
    button->setCheckable(true);
    button->setCheckedStyle(current);
    // The zero width lets a short tab be narrower than the usual 72; its label and padding alone
    // set the width.
    button->setMinimumExtent(QSize(0, 40));
    return button;
}

// Returns a reference into this button, so don't hold it across setStyle() or setCheckedStyle(). A
// checked style has no effect until the button is both checkable and checked.
const AppButton::Style &AppButton::currentStyle() const
{
    return m_checkedStyle && isCheckable() && isChecked() ? *m_checkedStyle : m_style;
}

void AppButton::setCheckedStyle(std::optional<Style> style)
{
    m_checkedStyle = std::move(style);
    restyle();
}

void AppButton::restyle()
{
    setFont(ThemeLook::font(currentStyle().textSize, currentStyle().weight));
    updateGeometry();
    update();
}

void AppButton::setStyle(Style style)
{
    m_style = std::move(style);
    restyle();
}

// Changes the normal style alone; a checked style keeps its own colours. The same holds for the
// other setters that write to m_style.
void AppButton::setForeground(ColorRef color)
{
    m_style.foreground = std::move(color);
    update();
}

void AppButton::setBackground(ColorRef color)
{
    m_style.fill = std::move(color);
    update();
}

void AppButton::setDisabledBackground(ColorRef color)
{
    m_style.disabledFill = std::move(color);
    update();
}

void AppButton::setDisabledForeground(ColorRef color)
{
    m_style.disabledForeground = std::move(color);
    update();
}

void AppButton::setBorder(ColorRef color)
{
    m_style.border = std::move(color);
    update();
}

// A code point and an icon name exclude each other, so each setter clears the other. A code point
// of 0 removes the icon and its space.
void AppButton::setIcon(uint codePoint, int size)
{
    m_icon = codePoint;
    m_iconName.clear();
    m_iconSize = size;
    updateGeometry();
    update();
}

void AppButton::setIconName(const QString &name, int size)
{
    m_iconName = name;
    m_icon = 0;
    m_iconSize = size;
    updateGeometry();
    update();
}

void AppButton::setTextWeight(int weight)
{
    m_style.weight = weight;
    restyle();
}

void AppButton::setTextSize(qreal size)
{
    m_style.textSize = size;
    restyle();
}

void AppButton::setMinimumExtent(QSize size)
{
    m_minimum = size;
    updateGeometry();
}

void AppButton::setHorizontalPadding(int padding)
{
    m_padding = padding;
    updateGeometry();
}

void AppButton::setLabel(AppLabel::TextSource label)
{
    m_label = std::move(label);
    updateGeometry();
    update();
}

// Changes the look and not the enabled state, so a caller who wants clicks blocked must disable
// the button too. With animations off the ring is still painted, but stands still.
void AppButton::setBusy(bool busy)
{
    m_busy = busy;
    if (busy && ThemeLook::animationsEnabled()) {
        // The animation is made on first use and kept for later. It runs from 0 to 360 degrees in
        // 1000 ms and loops until stopped, so 250 ms into a turn m_turn is 90.
        if (!m_turning) {
            m_turning = new QVariantAnimation(this);
            m_turning->setStartValue(0.0);
            m_turning->setEndValue(360.0);
            m_turning->setDuration(1000);
            m_turning->setLoopCount(-1);
            connect(m_turning, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                m_turn = value.toReal();
                update();
            });
        }
        m_turning->start();
    } else if (m_turning) {
        m_turning->stop();
        m_turn = 0;
    }
    // Without an icon, the ring adds its own width to the size hint, so the layout has to measure
    // again.
    updateGeometry();
    update();
}

QString AppButton::labelText() const
{
    // The source is called on each use, so a text that has changed shows at the next paint.
    return m_label ? m_label() : QString();
}

QRect AppButton::boxRect() const
{
    return rect().marginsRemoved(currentStyle().margins);
}

QColor AppButton::currentFill() const
{
    const Style &style = currentStyle();
    const bool enabled = isEnabled();
    // Disabled comes first, so hover and press don't alter a disabled box. The 0.45 fade is not
    // part of this colour; paintEvent() applies it as painter opacity.
    if (!enabled)
        return style.disabledFill ? ThemeLook::color(style.disabledFill)
               : style.fill       ? ThemeLook::color(style.fill)
                                  : QColor(Qt::transparent);
    if (!style.fill) {
        QColor wash = ThemeLook::color(style.foreground);
        // At rest the alpha is 0, hovered 0.08 and pressed 0.12; pressed wins when both hold.
        wash.setAlphaF((m_hovered || isDown()) ? (isDown() ? 0.12 : 0.08) : 0.0);
        return wash;
    }
    const QColor fill = ThemeLook::color(style.fill);
    // Pressed is tested before hovered, since the pointer is normally over a pressed button. The
    // factor 108 divides the colour's HSV value by 1.08 here and multiplies it below: 216 darkens
    // to 200, and 200 lightens to 216.
    if (isDown())
        return style.pressedFill ? ThemeLook::color(style.pressedFill) : fill.darker(108);
    if (m_hovered)
        return style.hoverFill ? ThemeLook::color(style.hoverFill) : fill.lighter(108);
    return fill;
}

// With the default padding of 16, a label 60 wide takes 60 + 32 = 92, and an icon of 16 with a gap
// of 8 makes it 116. A label 20 wide gives 52 and is raised to the minimum of 72.
QSize AppButton::sizeHint() const
{
    const Style &style = currentStyle();
    const QFontMetrics fm(ThemeLook::font(style.textSize, style.weight));
    int w = fm.horizontalAdvance(labelText()) + 2 * m_padding;
    // Icon and ring share one slot, so a button that has an icon keeps its width when it turns
    // busy.
    if (m_icon || !m_iconName.isEmpty() || m_busy)
        w += m_iconSize + style.iconGap;
    const QMargins &m = style.margins;
    // The minimum applies to the painted box; the margins are added outside it.
    return {std::max(w, m_minimum.width()) + m.left() + m.right(),
            std::max(fm.height() + 16, m_minimum.height()) + m.top() + m.bottom()};
}

void AppButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AppButton::changeEvent(QEvent *event)
{
    // The pointing hand only where a click does something.
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractButton::changeEvent(event);
}

void AppButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = KeyboardFocus::shows(event);
    update();
    QAbstractButton::focusInEvent(event);
}

void AppButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Style &style = currentStyle();
    const bool filled = bool(style.fill);
    const bool enabled = isEnabled();
    // Faded while disabled (no disabled fill or opacity of its own): the box
    // fades, but a faded label could not be read (white on a pale fill, a
    // pale link), so the label is drawn unfaded in the text colour on the
    // pale box and in the secondary text colour without a box.
    const bool faded = !enabled && !style.disabledFill && style.disabledOpacity < 0;
    // A style's own opacity stays on for the label as well, while the 0.45 fade is lifted again
    // once the box is drawn.
    if (!enabled && style.disabledOpacity >= 0)
        p.setOpacity(style.disabledOpacity);
    else if (faded && filled)
        p.setOpacity(0.45);
    const QColor fg = !faded ? ThemeLook::color(!enabled && style.disabledForeground ? style.disabledForeground
                                                                                   : style.foreground)
                      : ThemeLook::color(filled ? AppTheme::textPrimary() : AppTheme::textSecondary());
    const QRectF box = rect().marginsRemoved(style.margins);
    // Capping at half the shorter side turns a large radius into a pill: a box of 100 x 36 gets at
    // most 18.
    const qreal radius = std::min(style.radius, std::min(box.width(), box.height()) / 2);
    // A 1 px pen is centred on its path, so moving the path in by half a pixel keeps the whole
    // border inside the box.
    const QRectF outline = style.border ? box.adjusted(0.5, 0.5, -0.5, -0.5) : box;
    p.setPen(style.border ? QPen(ThemeLook::color(style.border), 1) : QPen(Qt::NoPen));
    p.setBrush(currentFill());
    p.drawRoundedRect(outline, radius, radius);
    QFont font = ThemeLook::font(style.textSize, style.weight);
    font.setUnderline(style.underline);
    const QFontMetrics fm(font);
    if (faded)
        p.setOpacity(1);
    const bool lead = m_icon || !m_iconName.isEmpty() || m_busy;
    const int leadWidth = lead ? m_iconSize + style.iconGap : 0;
    // Cut only what would leave the box (up to 4 px kept on each side),
    // measured as the size hint measures it.
    const QString label = labelText();
    // A squeezed button gives up its padding before its text: a box 72 wide without an icon leaves
    // 72 - 8 = 64 for the label, though the size hint sets 32 aside for padding.
    const int room = std::max(0, int(box.width()) - leadWidth - 2 * std::clamp(m_padding, 0, 4));
    const QString text = fm.horizontalAdvance(label) <= room ? label : fm.elidedText(label, Qt::ElideRight, room);
    const int textWidth = fm.horizontalAdvance(text);
    const int content = textWidth + leadWidth;
    // Icon and label are centred as one group. In a box 116 wide, a slot of 24 and a text of 60
    // start at 58 - 42 = 16, and the label at 40.
    qreal x = box.center().x() - content / 2.0;
    if (lead) {
        const QRectF iconBox(x, box.center().y() - m_iconSize / 2.0, m_iconSize, m_iconSize);
        if (m_busy)
            AppSpinner::paintRing(p, iconBox, m_turn, fg, 2);
        else if (!m_iconName.isEmpty())
            AppIcons::paintNamed(p, iconBox, m_iconName, fg);
        else
            AppIcons::paint(p, iconBox, m_icon, fg);
        x += leadWidth;
    }
    p.setFont(font);
    p.setPen(fg);
    // The extra pixel leaves slack for rounding, as the measured width is a whole number and
    // drawText clips to its rectangle.
    p.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    if (style.indicator) {
        // A box 30 wide gets a bar of 14 instead of 24; at 16 or less the bar has no width.
        const qreal w = std::max<qreal>(0, std::min(style.indicatorWidth, box.width() - 16));
        const qreal h = style.indicatorHeight;
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeLook::color(style.indicator));
        p.drawRoundedRect(QRectF(box.center().x() - w / 2, box.bottom() - h, w, h), h / 2, h / 2);
    }
    if (hasKeyboardFocus() && enabled) {
        // On a fill the accent may be the fill itself: the label's colour
        // stands out from it, as the label does.
        QPen pen = KeyboardFocus::ringPen();
        if (filled)
            pen.setColor(fg);
        const qreal ring = pen.widthF();
        // Half the pen width keeps the stroke inside the edge, and a filled box adds a gap of 2.
        // With a pen of 2 the inset there is 3, and a corner radius of 8 becomes 5, so the ring
        // runs parallel to the box.
        const qreal inset = filled ? ring / 2 + 2 : ring / 2;
        const QRectF edge = box.adjusted(inset, inset, -inset, -inset);
        const qreal r = std::max<qreal>(0, radius - inset);
        p.setOpacity(1);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen);
        p.drawRoundedRect(edge, r, r);
    }
}

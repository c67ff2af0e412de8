/*
 * Draws a rounded box and leading icon beneath the text that QLineEdit paints itself. The
 * constructor turns the look's margins into text margins, and restyle() reads the font and colours
 * again when the theme changes. boxRect() is the shared geometry: the frame, the clear button and
 * the busy ring are all placed from it. Code that adds a child calls resizeEvent(nullptr) to place
 * it without a real resize.
 */
#include "app/ui/app_search_field.h"

#include "app/ui/app_icons.h"
#include "app/ui/app_spinner.h"

#include <QAbstractButton>
#include <QPainter>

AppSearchLook boxedSearchLook()
{
    AppSearchLook look;
    look.fill = &AppTheme::inputFill;
    look.border = &AppTheme::inputBorder;
    look.focusBorder = &AppTheme::inputFocus;
    look.iconSize = 18;
    return look;
}

AppSearchField::AppSearchField(AppSearchLook look, QWidget *parent) : QLineEdit(parent), m_look(std::move(look))
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Keeps the text clear of the icon: by default the icon spans 10 to 30 from the box's left
    // side and the text margin is 34.
    const QMargins &m = m_look.margins;
    setTextMargins(m.left() + m_look.textLeft, m.top() + m_look.textVertical, m.right() + m_look.textRight,
                   m.bottom() + m_look.textVertical);
    // Looks up m_clear on each change, so a button set after construction is handled too.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_clear)
            m_clear->setVisible(!text.isEmpty());
    });
    restyle();
    ThemeLook::follow(this, [this] { restyle(); });
}

void AppSearchField::restyle()
{
    setFont(ThemeLook::font(m_look.fontSize));
    QPalette pal = palette();
    // With an opaque base, QLineEdit would paint over the box already drawn in paintEvent().
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, ThemeLook::color(m_look.text));
    pal.setColor(QPalette::PlaceholderText, ThemeLook::color(m_look.hint));
    setPalette(pal);
    if (m_hint)
        setPlaceholderText(m_hint());
    update();
}

void AppSearchField::setHint(std::function<QString()> hint)
{
    m_hint = std::move(hint);
    if (m_hint)
        setPlaceholderText(m_hint());
}

void AppSearchField::setClearButton(QAbstractButton *button, int rightInset)
{
    m_clear = button;
    m_clearInset = rightInset;
    if (!button)
        return;
    button->setParent(this);
    button->setCursor(Qt::PointingHandCursor);
    button->setVisible(!text().isEmpty());
    connect(button, &QAbstractButton::clicked, this, [this] {
        clear();
        setFocus();
    });
    resizeEvent(nullptr);
}

void AppSearchField::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // Made on first use, then only shown or hidden. The 4 px taken off here pair with the 2 px
    // shift in resizeEvent(), which centres the ring in the icon's place.
    if (busy && !m_spinner) {
        m_spinner = new AppSpinner(m_look.iconSize - 4, 2, m_look.icon, this);
        resizeEvent(nullptr);
    }
    if (m_spinner)
        m_spinner->setVisible(busy);
    update();
}

QRect AppSearchField::boxRect() const
{
    return rect().marginsRemoved(m_look.margins);
}

void AppSearchField::resizeEvent(QResizeEvent *event)
{
    if (event)
        QLineEdit::resizeEvent(event);
    const QRect box = boxRect();
    // right() is the last pixel inside the box, hence the + 1: a box 200 wide at 0, a button of 16
    // and an inset of 6 give x = 178.
    if (m_clear)
        m_clear->move(box.right() + 1 - m_clear->width() - m_clearInset, box.top() + (box.height() - m_clear->height()) / 2);
    if (m_spinner)
        m_spinner->move(box.left() + m_look.iconLeft + 2, box.top() + (box.height() - m_spinner->height()) / 2);
}

void AppSearchField::paintFrame(QPainter &p, const QRectF &box, const AppSearchLook &look, bool focused, bool icon)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const ColorRef &outline = focused && look.focusBorder ? look.focusBorder : look.border;
    p.setPen(outline ? QPen(ThemeLook::color(outline), 1) : Qt::NoPen);
    p.setBrush(look.fill ? QBrush(ThemeLook::color(look.fill)) : Qt::NoBrush);
    // Half a pixel inwards, so that the 1-px pen falls on whole pixels and stays inside the box.
    const QRectF frame = outline ? box.adjusted(0.5, 0.5, -0.5, -0.5) : box;
    p.drawRoundedRect(frame, look.radius, look.radius);
    if (icon) {
        const QRectF glyph(box.left() + look.iconLeft, box.top() + (box.height() - look.iconSize) / 2.0, look.iconSize,
                           look.iconSize);
        AppIcons::paintNamed(p, glyph, QStringLiteral("search"), ThemeLook::color(look.icon));
    }
    p.restore();
}

void AppSearchField::paintEvent(QPaintEvent *event)
{
    {
        // The block ends this painter before QLineEdit opens its own on the same widget.
        QPainter p(this);
        paintFrame(p, boxRect(), m_look, hasFocus(), !m_busy);
    }
    QLineEdit::paintEvent(event);
}

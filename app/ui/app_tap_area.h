#pragma once

// A tap area: a button that paints its own content over a box whose fill and
// border follow the pointer. Rows, cards, tiles, keys and entry bars that draw
// content of their own paint it in a content hook (setContent), or subclass it
// and paint in paintContent() where they keep state of their own; the box, its
// hover and press looks, the pointing hand and the theme follow live here.
//
// Looks, as data (every colour a theme token, each optional):
// - the fill at rest, hovered (or focused from the keyboard) and pressed
//   (no pressed fill: the hovered one; no hovered fill: the resting one),
// - the fill while disabled (none: the resting one), and an opacity for the
//   whole area while disabled (negative: none),
// - a border (1 px unless set) inside the box at rest and hovered,
// - the corner radius (negative: round ends),
// - the margins between the widget's edges and the box,
// - an ease-out fade between rest and hover of `fadeMs` (0: at once; off in
//   shots).
// A checkable area may take a second style while checked (a chosen tile).
// Disabled, the box shows no hover or press and the cursor is the arrow.
// It takes keyboard focus as any button does, unless the subclass says not;
// Space, Enter and Return click it. Focused from the keyboard it shows its
// hover look, or a ring in the accent colour where its style has none.
// Leaving the area while pressed lets go of the press.
//
// A holder (`AppTapArea::holder`) is an area over child widgets laid out in
// it (a row of labels and icons, a chip, a card): it lays out as a plain
// widget does and runs its action when clicked. Where what it holds would
// take the mouse (a label keeps the release of a click that lands on it),
// the area lets its children click through.
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QAbstractButton>
#include <QMargins>

#include <functional>
#include <optional>

class QVariantAnimation;

class AppTapArea : public QAbstractButton
{
    Q_OBJECT
public:
    struct Style
    {
        ColorRef fill;
        ColorRef hoverFill;
        ColorRef pressedFill;
        ColorRef disabledFill;
        qreal disabledOpacity = -1;
        ColorRef border;
        ColorRef hoverBorder;
        qreal borderWidth = 1;
        qreal radius = 0;
        QMargins margins;
        int fadeMs = 0;
    };

    explicit AppTapArea(QWidget *parent = nullptr);
    explicit AppTapArea(Style style, QWidget *parent = nullptr);

    // An area that holds child widgets: sized by its layout as a plain widget
    // (preferred both ways), with no box unless a style is set; `onTap` runs
    // on each click.
    static AppTapArea *holder(std::function<void()> onTap, QWidget *parent);
    static AppTapArea *holder(std::function<void()> onTap, QWidget *parent, Style style);
    // From now on the widgets the area holds (those there and those added
    // later) let the mouse through, so a click anywhere on it is its own.
    void letChildrenClickThrough();

    const Style &tapStyle() const { return m_style; }
    // What the area shows over its box, painted by its owner (the painter is
    // the area's; the area is repainted with the theme, on hover and press).
    void setContent(std::function<void(QPainter &)> paint);
    void setTapStyle(Style style);
    // The look while checked (a checkable area); none: the one style.
    void setCheckedTapStyle(std::optional<Style> style);
    // The style painted now (the checked one while checked).
    const Style &currentTapStyle() const;
    bool isHovered() const { return m_hovered; }
    // Focused while the person uses the keyboard (Tab, a shortcut), not by a
    // click or while they use the mouse.
    bool hasKeyboardFocus() const { return m_keyboardFocus && hasFocus(); }
    // 0 at rest, 1 hovered, in between while fading.
    qreal hoverLevel() const;
    // The fill and border painted now (transparent where the style has none).
    QColor currentFill() const;
    QColor currentBorder() const;
    // Where the box is painted: the widget less the style's margins, unless a
    // subclass places it itself.
    virtual QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // What the area shows, painted over its box (the content hook unless
    // a subclass paints its own).
    virtual void paintContent(QPainter &painter);
    // The ring of keyboard focus where the style shows none; a subclass that
    // paints its own paintEvent calls it last.
    void paintKeyboardFocus(QPainter &painter);
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void setHovered(bool hovered);

    Style m_style;
    std::optional<Style> m_checkedStyle;
    std::function<void(QPainter &)> m_content;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
    bool m_childrenClickThrough = false;
    qreal m_level = 0;
    QVariantAnimation *m_fade = nullptr;
};

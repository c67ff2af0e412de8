#pragma once

// The kit's buttons: a text button (no background) and a filled button
// (rounded, radius 8), each at least 72 x 36 with 16 of horizontal spacing,
// an optional leading icon, and an optional busy ring in place of the icon.
//
// A feature gives a button its own look as data (AppButton::Style): the fill,
// label colour, border, radius, text size and weight, the fills while hovered,
// pressed and disabled, the fade while disabled, the gap after the icon and
// the margins between the widget's edges and the painted box, every colour a
// theme token. Hovered, a fill lightens unless the style names a hover fill (a
// text button gets a wash of its label colour); pressed, it darkens unless the
// style names a pressed fill. Disabled, it is drawn faded unless the style
// names a disabled fill (a disabled opacity applies either way when set).
// A link is a text button whose style underlines its label.
// A checkable button may take a second style while checked (chips, tabs).
// A style may name an indicator: a short rounded bar centred on the box's
// bottom edge (the underline of the current tab); tab() makes such a tab.
// A label wider than the box is cut with an ellipsis; the busy ring turns.
// Focused from the keyboard it shows a 2 px ring: in the accent colour on the
// box's edge, or, on a filled box, in the label's colour just inside it.

#include "app/ui/app_label.h"

#include <QAbstractButton>
#include <QMargins>

#include <optional>

class QVariantAnimation;

class AppButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { Text, Filled };

    struct Style
    {
        ColorRef fill;         // none: a text button
        ColorRef foreground;   // the label and icon
        ColorRef disabledFill; // none: the button fades while disabled
        ColorRef border;       // none: no border (1 px)
        ColorRef hoverFill;    // none: the fill lightened
        ColorRef pressedFill;  // none: the fill darkened
        qreal disabledOpacity = -1; // negative: faded only without a disabled fill
        qreal radius = 8;      // capped at half the box's height
        qreal textSize = 14;
        int weight = 500;
        int iconGap = 8;       // between the icon (or ring) and the label
        QMargins margins;      // around the painted box, inside the widget
        bool underline = false; // the label underlined (a link)
        ColorRef indicator;    // none: no bar under the label
        qreal indicatorWidth = 24; // capped at the box's width less 16
        qreal indicatorHeight = 3;
        ColorRef disabledForeground; // none: the label's own colour (or the faded look's)
    };

    AppButton(Kind kind, AppLabel::TextSource label, QWidget *parent = nullptr);
    AppButton(Style style, AppLabel::TextSource label, QWidget *parent = nullptr);

    // A checkable tab, 40 high: its label (14) in the secondary text colour,
    // the current one semi-bold in the primary colour over an indicator of
    // `indicator`.
    static AppButton *tab(AppLabel::TextSource label, ColorRef indicator, QWidget *parent = nullptr);

    const Style &style() const { return m_style; }
    void setStyle(Style style);
    // Text colour (text buttons: textButtonFg unless set; filled: white).
    void setForeground(ColorRef color);
    // Background of a filled button (filledButtonBg unless set).
    void setBackground(ColorRef color);
    void setDisabledBackground(ColorRef color);
    // The label and icon while disabled (none: the label's own colour).
    void setDisabledForeground(ColorRef color);
    void setBorder(ColorRef color);
    void setIcon(uint codePoint, int size = 16);
    // A Material icon by name in place of a code point.
    void setIconName(const QString &name, int size = 16);
    // The look while checked (a checkable button); none: the one style.
    void setCheckedStyle(std::optional<Style> style);
    void setTextWeight(int weight);
    void setTextSize(qreal size);
    void setMinimumExtent(QSize size);
    void setHorizontalPadding(int padding);
    void setLabel(AppLabel::TextSource label);
    // Shows a turning ring of the icon's size in place of the icon (and usually disabled).
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QString labelText() const;
    // The style painted now (the checked one while checked).
    const Style &currentStyle() const;
    // The box's fill painted now (transparent for a text button at rest).
    QColor currentFill() const;
    // The box the button paints (the widget less the style's margins).
    QRect boxRect() const;
    // Focused while the person uses the keyboard (the ring shows).
    bool hasKeyboardFocus() const { return m_keyboardFocus && hasFocus(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void restyle();

    Style m_style;
    std::optional<Style> m_checkedStyle;
    QString m_iconName;
    qreal m_turn = 0;
    QVariantAnimation *m_turning = nullptr;
    AppLabel::TextSource m_label;
    uint m_icon = 0;
    int m_iconSize = 16;
    QSize m_minimum{72, 36};
    int m_padding = 16;
    bool m_busy = false;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

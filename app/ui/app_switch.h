#pragma once

// The toggle switch: a 40 x 24 track with an 18 px knob, right when on. The
// owner holds the value: a click (or Enter / Space) calls onChanged with the
// opposite value, and the owner answers with setValue(). Without an onChanged
// the switch is disabled: faded to 45 %, ordinary pointer, no clicks or keys.
// Accessibility sees a checkable button with its state.

#include "app/ui/theme_look.h"

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;

class AppSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(bool)>;

    explicit AppSwitch(bool value, OnChanged onChanged = {}, QWidget *parent = nullptr);

    bool value() const { return isChecked(); }
    void setValue(bool value);
    // An empty function disables the switch.
    void setOnChanged(OnChanged onChanged);

    QSize sizeHint() const override { return {40, 24}; }
    // Knob position 0 (left) .. 1 (right) and opacity, as drawn now.
    qreal knobPosition() const { return m_position; }
    qreal opacity() const { return m_opacity; }
    // Focused while the person uses the keyboard (Tab), not by a click: the
    // track then shows the kit's accent ring.
    bool hasKeyboardFocus() const { return m_keyboardFocus && hasFocus(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    OnChanged m_onChanged;
    qreal m_position = 0;
    qreal m_opacity = 1;
    bool m_keyboardFocus = false;
    QVariantAnimation *m_move;
    QVariantAnimation *m_fade;
};

#pragma once

#include "app/ui/theme_look.h"

#include <QVariantAnimation>
#include <QWidget>

// A button's hover amount, 0 to 1, easing over 120 ms (at once while the
// look's animations are off); the owner repaints on every step.
class HoverFade
{
public:
    explicit HoverFade(QWidget *owner)
    {
        m_animation.setDuration(120);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, owner, qOverload<>(&QWidget::update));
    }

    qreal amount() const
    {
        return m_animation.currentValue().isValid() ? m_animation.currentValue().toReal() : 0.0;
    }

    // Eases from the amount shown now to `to`.
    void fadeTo(qreal to)
    {
        const qreal from = amount();
        m_animation.stop();
        m_animation.setStartValue(from);
        m_animation.setEndValue(to);
        ThemeLook::animate(&m_animation);
    }

private:
    QVariantAnimation m_animation;
};

#pragma once

// A plain panel filled with one theme colour (a page background, a 1-px line,
// a rounded box or veil); it repaints when the look changes.
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

class ThemeFill : public QWidget
{
public:
    explicit ThemeFill(ColorRef color, QWidget *parent = nullptr) : ThemeFill(std::move(color), 0, parent) {}
    ThemeFill(ColorRef color, qreal radius, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_color(std::move(color))
        , m_radius(radius)
    {
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_radius <= 0) {
            p.fillRect(rect(), ThemeLook::color(m_color));
            return;
        }
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(path, ThemeLook::color(m_color));
    }

private:
    ColorRef m_color;
    qreal m_radius = 0;
};

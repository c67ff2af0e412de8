#pragma once

// A plain panel filled with one theme colour (a page background, a 1-px line);
// it repaints when the look changes.
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QPainter>
#include <QWidget>

class ThemeFill : public QWidget
{
public:
    explicit ThemeFill(ColorRef color, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_color(std::move(color))
    {
        ThemeLook::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeLook::color(m_color));
    }

private:
    ColorRef m_color;
};

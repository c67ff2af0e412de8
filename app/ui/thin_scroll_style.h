#pragma once

#include <QProxyStyle>

// The kit's scroll bar for every widget of the application: 8 px wide, no
// arrows, no groove, a rounded handle in the theme's secondary text colour
// (stronger under the mouse or while dragged). Everything else is drawn by
// the base style. ThemeLook installs it with the first theme it applies.
class ThinScrollStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int kExtent = 8;
    static constexpr int kMinHandle = 32;

    explicit ThinScrollStyle(QStyle *base = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};

#pragma once

#include <QProxyStyle>

// The kit's style over the platform's, for every widget of the application:
// - scroll bars 8 px wide, no arrows, no groove, a rounded handle in the
//   theme's secondary text colour (stronger under the mouse or while dragged);
// - check boxes' marks in the theme's colours (an outline in the secondary
//   text colour, filled with the accent and ticked in white when checked),
//   so that they read on the dark theme's surfaces as on the light ones.
// Everything else is drawn by the base style. ThemeLook installs it with the
// first theme it applies.
class AppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int kExtent = 8;
    static constexpr int kMinHandle = 32;

    explicit AppStyle(QStyle *base = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

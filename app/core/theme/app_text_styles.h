#pragma once

// The text styles of the windows, each built from the current palette
// (AppTheme::current()) when read.

#include <QRgb>
#include <QtGlobal>

struct TextStyle
{
    qreal size; // logical pixels
    int weight; // 100..900, 400 is normal
    QRgb color;
    qreal lineHeight = 0; // multiple of the size; 0 keeps the font's own
};

class AppTextStyles
{
public:
    static TextStyle title();    // 16, 600, textPrimary
    static TextStyle subtitle(); // 15, 500, textPrimary
    static TextStyle body();     // 13, normal, textPrimary
    static TextStyle caption();  // 12, normal, textSecondary
    static TextStyle preview();  // 13, normal, textPreview
    static TextStyle bubble();   // 14, normal, textPrimary, line height 1.35

    AppTextStyles() = delete;
};

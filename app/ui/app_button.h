#pragma once

// The kit's buttons: a text button (no background) and a filled button
// (rounded, radius 8), each at least 72 x 36 with 16 of horizontal spacing,
// an optional leading icon, and an optional busy ring in place of the icon.

#include "app/ui/app_label.h"

#include <QAbstractButton>

class AppButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { Text, Filled };

    AppButton(Kind kind, AppLabel::TextSource label, QWidget *parent = nullptr);

    // Text colour (text buttons: textButtonFg unless set; filled: white).
    void setForeground(ColorRef color);
    // Background of a filled button (filledButtonBg unless set).
    void setBackground(ColorRef color);
    void setIcon(uint codePoint, int size = 16);
    void setTextWeight(int weight);
    void setTextSize(qreal size);
    void setMinimumExtent(QSize size);
    void setHorizontalPadding(int padding);
    // Shows a 16 px ring in place of the icon (and usually disabled).
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QString labelText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Kind m_kind;
    AppLabel::TextSource m_label;
    ColorRef m_foreground;
    ColorRef m_background;
    uint m_icon = 0;
    int m_iconSize = 16;
    int m_weight = 500;
    qreal m_textSize = 14;
    QSize m_minimum{72, 36};
    int m_padding = 16;
    bool m_busy = false;
    bool m_hovered = false;
};

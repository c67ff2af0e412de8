#pragma once

// The kit's search field: a line edit that paints its own box (fill, 1-px
// outline that changes with focus, radius) and a leading search icon, or a
// turning ring in place of the icon while busy. An optional trailing button
// clears the text: it shows while there is text. The look is data (one
// AppSearchLook per feature, its colours from the theme tokens); fonts and
// colours are re-read on every change of the look.
//
// paintFrame() draws the same box and icon inside widgets that only look like
// a search field (entries that open a search page).
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

class AppSpinner;

struct AppSearchLook
{
    qreal radius = 8;
    ColorRef fill;        // none: no fill
    ColorRef border;      // none: no outline
    ColorRef focusBorder; // none: the border
    int iconSize = 20;
    int iconLeft = 10;    // from the box's left side
    ColorRef icon = &AppTheme::textSecondary;
    int textLeft = 34;    // text margins
    int textRight = 4;
    int textVertical = 0; // top and bottom text margins: without a fixed height
                          // the field is as tall as its font needs
    qreal fontSize = 13;
    ColorRef text = &AppTheme::textPrimary;
    ColorRef hint = &AppTheme::textSecondary;
    QMargins margins;     // between the widget's edges and the box
};

// A search field boxed as the kit's text fields are (input fill, outline that
// turns to the focus colour).
AppSearchLook boxedSearchLook();

class AppSearchField : public QLineEdit
{
    Q_OBJECT
public:
    explicit AppSearchField(AppSearchLook look = {}, QWidget *parent = nullptr);

    const AppSearchLook &look() const { return m_look; }
    // The placeholder, re-read on every change of the look (language).
    void setHint(std::function<QString()> hint);
    // `button` (taken) sits at the right end, shows while there is text and
    // clears the text when clicked.
    void setClearButton(QAbstractButton *button, int rightInset = 6);
    QAbstractButton *clearButton() const { return m_clear; }
    // A ring turns in place of the icon while busy.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // The box of `look` in `box` (the widget's rect less the look's margins),
    // with the search icon unless `icon` is false.
    static void paintFrame(QPainter &painter, const QRectF &box, const AppSearchLook &look, bool focused,
                           bool icon = true);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    QRect boxRect() const;

    AppSearchLook m_look;
    std::function<QString()> m_hint;
    QPointer<QAbstractButton> m_clear;
    int m_clearInset = 6;
    AppSpinner *m_spinner = nullptr;
    bool m_busy = false;
};

#pragma once

// The small family of presentational widgets that gives the profile, group,
// moments, chat, DApp and room dialogs one look (with ProfileChromeDialogFrame):
// a 48-high title bar, a full-height panel with a close bar, rounded cards of
// rows, round action buttons and a red text button for destructive actions.
// They hold no data and call no service; colours come from the palette in
// force unless a fixed value is named.
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class AppButton;
class QScrollArea;
class QVariantAnimation;

namespace ProfileChromeDialogLook {
// The dialog background of the palette in force.
ColorRef background();
} // namespace ProfileChromeDialogLook

// One line of text, elided at its end when it does not fit.
class ChromeText : public QWidget
{
    Q_OBJECT
public:
    ChromeText(QString text, TextLook look, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
               QWidget *parent = nullptr);
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    void setColor(ColorRef color);
    // The text as painted at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    TextLook m_look;
    Qt::Alignment m_alignment;
};

// A row `height` high: 20 gap, the title (16, weight 600, one line, elided)
// taking the free width, a close button (18 icon, tooltip "common.close"),
// 8 gap. The button shows when `onClose` is given or the bar sits in a
// ProfileChromeDialogFrame (it then closes that frame).
class ProfileChromeTitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit ProfileChromeTitleBar(QString title = {}, std::function<void()> onClose = {}, int height = 48,
                                   QWidget *parent = nullptr);

    void setOnClose(std::function<void()> onClose);
    ChromeText *titleText() const { return m_title; }
    QAbstractButton *closeButton() const { return m_close; }
    // Whether the close button shows (after the bar is placed).
    bool canClose() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateClose();
    void closePressed();

    ChromeText *m_title;
    QAbstractButton *m_close;
    std::function<void()> m_onClose;
};

// The title bar without title and callback: only the close button, and only
// where there is something to close.
class ProfileChromeCloseBar : public ProfileChromeTitleBar
{
    Q_OBJECT
public:
    explicit ProfileChromeCloseBar(QWidget *parent = nullptr) : ProfileChromeTitleBar({}, {}, 48, parent) {}
};

// A full-height panel on the surface colour: the close bar, then `body` in a
// vertical scroll view taking the rest.
class ProfileChromeScaffold : public QWidget
{
    Q_OBJECT
public:
    explicit ProfileChromeScaffold(QWidget *body, QWidget *parent = nullptr);
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QScrollArea *m_scroll;
};

// The card's surface: card colour, 1 px border, radius 12, following the
// theme. ProfileChromeCard's box, and a plain card of its own where a panel
// lays its rows out itself.
class ChromeCardSurface : public QWidget
{
public:
    explicit ChromeCardSurface(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A rounded card (card colour, 1 px border, radius 12) inset 24 on both sides,
// holding `children` in a column with a divider (indent 16) between each two.
class ProfileChromeCard : public QWidget
{
    Q_OBJECT
public:
    explicit ProfileChromeCard(QList<QWidget *> children, QWidget *parent = nullptr);
    QWidget *box() const { return m_box; }

private:
    QWidget *m_box;
};

// A row of a card: the label (14, primary), 12 gap, then the value (13,
// secondary, right-aligned, elided) or `valueWidget` on the right, and
// `trailing` 2 after it. With `onTap` the row is clickable: the hover colour
// fades in and out over 120 ms.
class ProfileChromeRow : public QWidget
{
    Q_OBJECT
public:
    ProfileChromeRow(QString label, QString value, std::function<void()> onTap = {}, QWidget *trailing = nullptr,
                     QWidget *valueWidget = nullptr, QWidget *parent = nullptr);

    ChromeText *labelText() const { return m_label; }
    ChromeText *valueText() const { return m_value; }
    void setValue(const QString &value);
    bool hovered() const { return m_hovered; }
    // Focused while the person uses the keyboard (Tab), not by a click: the
    // row then shows the kit's accent ring.
    bool hasKeyboardFocus() const { return m_keyboardFocus && hasFocus(); }
    void click();

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fadeTo(qreal value);

    ChromeText *m_label;
    ChromeText *m_value = nullptr;
    std::function<void()> m_onTap;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
    qreal m_hover = 0;
    QVariantAnimation *m_fade;
};

// A round action: a 46 circle with the icon (20) and, 8 below, the label (11,
// centred, elided). Primary: filled #07C160 (darker while hovered) with a white
// icon; plain: the surface colour with a 1 px border, primary text colour.
class ProfileChromeCircleAction : public QAbstractButton
{
    Q_OBJECT
public:
    ProfileChromeCircleAction(uint icon, QString label, std::function<void()> onTap = {}, bool primary = false,
                              QWidget *parent = nullptr);

    bool primary() const { return m_primary; }
    QColor circleColor() const;
    QSize sizeHint() const override { return {64, 46 + 8 + 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    uint m_icon;
    QString m_label;
    bool m_primary;
    qreal m_hover = 0;
    QVariantAnimation *m_fade;
};

// A centred red (#FA5151) text button for destructive actions, padded 24, 20,
// 24, 28; disabled without `onPressed`.
class ProfileChromeDangerButton : public QWidget
{
    Q_OBJECT
public:
    ProfileChromeDangerButton(QString label, std::function<void()> onPressed = {}, QWidget *parent = nullptr);
    AppButton *button() const { return m_button; }

private:
    AppButton *m_button;
};

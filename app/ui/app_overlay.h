#pragma once

// The layer dialogs and popups of a window open on: a child of the window's
// top-level widget covering all of it, above the pages. A press outside the
// content, or Escape, dismisses it (dismissed()); the barrier colour is
// painted under the content. Shown, it takes the keyboard focus unless a
// widget inside it has it, so Escape reaches it however it was opened; Tab
// goes round the controls inside it, never to the page under the barrier. A
// press on the barrier, on the content's body or on a control that is off
// leaves the keyboard where it is.
// Closed while it holds the focus, it hands the focus back to the widget that
// had it before it opened (a sheet under a closed dialog takes Escape again),
// or, when that widget has gone meanwhile, to the overlay it lay in; that
// widget shows its focus ring only when the overlay was opened from the
// keyboard.

#include "app/ui/theme_look.h"

#include <QPointer>
#include <QWidget>

class AppOverlay : public QWidget
{
    Q_OBJECT
public:
    // `context`: any widget of the window. `barrier`: 0 for none.
    AppOverlay(QWidget *context, QRgb barrier);
    ~AppOverlay() override;

    // The widget inside the overlay that counts as "inside" (presses on it do
    // not dismiss).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Tests: the press outside the content.
    void dismiss();

signals:
    void dismissed();
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void returnFocus();

    QRgb m_barrier;
    QPointer<QWidget> m_returnFocus;
    QPointer<AppOverlay> m_returnOverlay; // the overlay m_returnFocus lies in, if any
    bool m_openedByKey = false;
    QPointer<QWidget> m_content;
};

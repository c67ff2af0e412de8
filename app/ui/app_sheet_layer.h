#pragma once

// The route widget of a sheet or dialog on an AppNavigator: it covers the
// navigator, paints the barrier (or the blurred glass backdrop) and places its
// content at the bottom (sheets) or in the centre (dialogs). A press on the
// barrier, or Escape, closes the route without a result when the layer is
// dismissible. Shown, it takes the keyboard: its first text field, else the
// layer itself (Escape reaches it); while it is up, nothing under it takes
// the focus back, and Tab goes round the controls of the sheet, never to the
// page under it. A press on the barrier, on the sheet's body or on a control
// that is off leaves the keyboard where it is. Hidden or gone while it holds
// the focus, it hands the focus back to the widget that had it before it
// opened.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class AppSheetLayer : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Sheet, Glass, Dialog, Fill };

    AppSheetLayer(Mode mode, QWidget *content, QWidget *parent = nullptr);
    ~AppSheetLayer() override;

    QWidget *content() const { return m_content; }
    Mode mode() const { return m_mode; }

    bool dismissible = true;
    QRgb barrier = 0x8A000000;
    QRgb panelColor = 0x00000000; // the sheet's background behind the content
    double heightFactor = 0.8;    // glass sheets
    int sideMargin = 32;          // dialogs
    int maxHeight = 0;            // sheets: 0 = the content's size hint, at most 90 %
    // The backdrop of a glass sheet (the navigator as it was, blurred).
    void setBackdrop(const QPixmap &backdrop) { m_backdrop = backdrop; }

    // The content's place for the current size.
    QRect contentRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Gives the keyboard to the widget inside that had it last, else the
    // first text field, else the layer.
    void takeFocus();
    void focusMoved(QWidget *now);
    void returnFocus();

    Mode m_mode;
    QPointer<QWidget> m_content;
    QPixmap m_backdrop;
    QPointer<QWidget> m_returnFocus;
    QPointer<QWidget> m_lastInside;
    bool m_openedByKey = false;
    QMetaObject::Connection m_watch;
};

// A cheap blur of `source` (scaled down and up again, twice), for the glass backdrop.
QPixmap blurredBackdrop(const QPixmap &source);


#pragma once

// The framed dialog every profile, group, moments, chat and DApp dialog is
// built in: a card of `width` (and `height`, or as high as its content when 0)
// in ProfileChromeDialogLook::background() (or the colours a feature sets)
// with radius 12, a 48-high title bar
// (ProfileChromeTitleBar), the body, and an optional row of actions aligned
// to the end (padding 16, 8, 16, 16). With a height the body takes what the
// bar and the actions leave.
//
// open() shows it centred over its window's overlay (a press outside or
// Escape closes it); once seen, it keeps its top edge as it grows or shrinks.
// It deletes itself, with the overlay, once closed. A frame made apart (a
// feature's subclass) is shown the same way with presentOver().
// Actions may also join the row after the frame is shown (addAction). The close
// control calls the onClose callback when one is set, else closes the dialog.
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppOverlay;
class ProfileChromeTitleBar;

class ProfileChromeDialogFrame : public QWidget
{
    Q_OBJECT
public:
    // `barrier`: the dimming painted over the window under the dialog.
    static ProfileChromeDialogFrame *open(QWidget *context, const QString &title, QWidget *body, int width,
                                          int height = 0, QList<QWidget *> actions = {},
                                          QRgb barrier = kDefaultBarrier);
    static constexpr QRgb kDefaultBarrier = 0x66000000;
    ProfileChromeDialogFrame(const QString &title, QWidget *body, int width, int height,
                             QList<QWidget *> actions = {}, QWidget *parent = nullptr);

    // Shows this frame (made without a parent) over `context`'s window, as open() does.
    void presentOver(QWidget *context, QRgb barrier = kDefaultBarrier);
    // Adds `action` (taken) at the end of the row of actions, making the row
    // when there is none yet.
    void addAction(QWidget *action);
    // The overlay the frame is shown on, or null.
    AppOverlay *overlay() const;

    QWidget *body() const { return m_body; }
    ProfileChromeTitleBar *titleBar() const { return m_bar; }
    // The row of actions, or null without actions.
    QWidget *actionsRow() const { return m_actions; }

    // The card's fill and the title's colour (a feature's panel tokens).
    void setColors(ColorRef background, ColorRef title);

    // Called by the close control instead of closing (the caller closes).
    void setOnClose(std::function<void()> onClose);
    void closeDialog();
    bool isClosed() const { return m_closed; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QWidget *m_body;
    ProfileChromeTitleBar *m_bar;
    QWidget *m_actions = nullptr;
    int m_width;
    int m_height;
    ColorRef m_background;
    QPointer<AppOverlay> m_overlay;
    bool m_closed = false;
    // Where the frame stood when first painted, and the size of its area then.
    std::optional<int> m_seenTop;
    QSize m_seenIn;
};

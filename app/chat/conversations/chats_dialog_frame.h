#pragma once

// The framed dialog of the chats tab: a card (white / #1C1C1C, radius 12) over
// the window's overlay with a 48-high title bar (title and close control), the
// body, and an optional row of actions at the end. It deletes itself with its
// overlay once closed (close control, Escape, a press outside, or close()).
//
// Main thread.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppOverlay;

class ChatsDialogFrame : public QWidget
{
    Q_OBJECT
public:
    static ChatsDialogFrame *open(QWidget *context, const QString &title, QWidget *body, QSize size,
                                  QList<QWidget *> actions = {});

    QWidget *body() const { return m_body; }
    // Closes the dialog (closed() once).
    void closeDialog();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChatsDialogFrame(const QString &title, QWidget *body, QList<QWidget *> actions, QWidget *parent);
    void place();

    QWidget *m_body;
    QSize m_size;
    QPointer<AppOverlay> m_overlay;
    bool m_closed = false;
};

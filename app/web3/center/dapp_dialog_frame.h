#pragma once

// The framed dialog of the DApp sheets: a card of the given width on the
// DApp panel colour, radius 12, a 48-high title bar with the title and a
// close control, then the body, over a barrier (black 46 %). A click on the
// barrier, Escape or the close control closes it. It deletes itself (with
// its overlay) once closed.
//
// Main thread.

#include "app/ui/app_overlay.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class DappDialogFrame : public QWidget
{
    Q_OBJECT
public:
    static DappDialogFrame *open(QWidget *context, const QString &title, QWidget *body, int width);
    DappDialogFrame(const QString &title, QWidget *body, int width, QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    AppOverlay *overlay() const { return m_overlay; }
    void closeDialog();
    bool isClosed() const { return m_closed; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QWidget *m_body;
    int m_width;
    QPointer<AppOverlay> m_overlay;
    bool m_closed = false;
};

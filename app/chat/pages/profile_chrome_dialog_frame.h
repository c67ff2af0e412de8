#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class AppOverlay;

// The framed dialog of the chat workspace: a card of the given width on the
// panel colour (white / #1C1C1C), radius 12, a 48-high title bar with the
// title and a close control, then the body. Opened over its window's overlay;
// it deletes itself (with the overlay) once closed.
class ProfileChromeDialogFrame : public QWidget
{
    Q_OBJECT
public:
    static ProfileChromeDialogFrame *open(QWidget *context, const QString &title, QWidget *body, int width,
                                          int height = 0);
    ProfileChromeDialogFrame(const QString &title, QWidget *body, int width, int height, QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    void closeDialog();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QWidget *m_body;
    int m_width;
    int m_height;
    QPointer<AppOverlay> m_overlay;
    bool m_closed = false;
};

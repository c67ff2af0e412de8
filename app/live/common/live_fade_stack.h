#pragma once

// A stack of views whose changes cross-fade: the new view is current at once,
// and a picture of the old one fades out over it for the given time. Cheap:
// one still picture per change, nothing while the stack stays put.
//
// Main thread.

#include <QPointer>
#include <QStackedWidget>

class QVariantAnimation;

class LiveFadeStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit LiveFadeStack(int durationMs, QWidget *parent = nullptr);

    // Shows view `index`, fading the old one out when the stack is on screen.
    void fadeTo(int index);
    // The old view's picture while it fades out, else null.
    QWidget *fadingPicture() const { return m_ghost; }

private:
    int m_durationMs;
    QPointer<QWidget> m_ghost;
    QVariantAnimation *m_fade;
};

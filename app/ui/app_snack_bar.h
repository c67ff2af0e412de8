#pragma once

// A short message floating over a window for a while, in one of two looks:
// - the snack bar (show()): at the bottom of the window, 4 s unless said
//   otherwise. The dark theme's bar is #1E1E2A with #F5F5FA text, radius 8;
//   the light theme's is the usual dark grey bar with white text.
//   above() puts the bar just over a control near the bottom (a composer)
//   instead, so that it hides none of that control's buttons.
// - the toast (toast()): over one area (the wallet's nested app), centred at
//   three quarters of its height, black at 80 % with white text 14, radius 8,
//   wrapped within 320.
// A new message replaces the one showing on the same window or area. It never
// takes the mouse.

#include <QPointer>
#include <QString>
#include <QWidget>

class AppSnackBar : public QWidget
{
    Q_OBJECT
public:
    // Shows `text` over the window of `context`.
    static AppSnackBar *show(QWidget *context, const QString &text, int milliseconds = 4000);
    // Shows `text` as the snack bar of the window of `anchor`, just above
    // `anchor` (at the bottom as show() when there is no room above it).
    static AppSnackBar *above(QWidget *anchor, const QString &text, int milliseconds = 4000);
    // Shows `text` as a toast over `area`.
    static AppSnackBar *toast(QWidget *area, const QString &text, int milliseconds = 2000);
    // Takes away the snack bar showing over the window of `context`, if any.
    static void hide(QWidget *context);

    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Look { Bar, Toast };

    AppSnackBar(QWidget *area, QString text, Look look);
    static AppSnackBar *open(QWidget *area, const QString &text, int milliseconds, Look look,
                             QWidget *anchor = nullptr);
    void place();

    QString m_text;
    Look m_look;
    QPointer<QWidget> m_anchor; // the bar stays above it (above())
};

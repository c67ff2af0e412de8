#pragma once

// A short message floating at the bottom of a window for a while (4 s unless
// said otherwise). The dark theme's bar is #1E1E2A with #F5F5FA text, radius
// 8; the light theme's is the usual dark grey bar with white text. A new bar
// replaces the one showing.

#include <QString>
#include <QWidget>

class AppSnackBar : public QWidget
{
    Q_OBJECT
public:
    // Shows `text` over the window of `context`.
    static AppSnackBar *show(QWidget *context, const QString &text, int milliseconds = 4000);

    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppSnackBar(QWidget *window, QString text);
    void place();

    QString m_text;
};

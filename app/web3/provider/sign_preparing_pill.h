#pragma once

// The pill that says a signing request is being made ready (what is signed
// worked out, which takes a while for typed data of megabytes) before its
// sheet opens: at the bottom of the window, a ring and the part done, and a
// Cancel. It takes only its own area: the page stays usable under it.
//
// Main thread.

#include <QWidget>

class AppSpinner;
class AppLabel;
class AppButton;

namespace qv::web3 {

class SignPreparingPill : public QWidget
{
    Q_OBJECT
public:
    // Over `area` (at its bottom, following its size); hidden until shown.
    explicit SignPreparingPill(QWidget *area);

    // How far the work got (0-100); it never goes back.
    void setProgress(int percent);
    int progress() const { return m_percent; }

signals:
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();

    int m_percent = 0;
    AppSpinner *m_ring;
    AppLabel *m_text;
    AppButton *m_cancel;
};

} // namespace qv::web3

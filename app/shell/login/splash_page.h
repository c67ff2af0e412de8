#pragma once

// The start screen shown while the session starts: a light page with the mark,
// the product name, the tag line, an endless progress bar and a status line,
// faded and slid in once (520 ms). With reduced motion everything stands still:
// the content shows at once, the bar's segment rests at the left and a new
// status replaces the old without a fade.
//
// Main thread.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;
class QVariantAnimation;
class ThemeController;

// The 148 × 2 bar: a 38 % segment sweeping left to right every 1400 ms.
class SplashProgress : public QObject
{
    Q_OBJECT
public:
    static constexpr qreal kWidth = 148;
    static constexpr qreal kSegment = 0.38;

    explicit SplashProgress(bool reduceMotion, QObject *parent = nullptr);

    // Switching it on stops the sweep (the value rests at 0.35); switching it
    // off starts the sweep again unless it runs.
    void setReduceMotion(bool reduce);
    bool reduceMotion() const { return m_reduceMotion; }
    bool running() const;
    qreal value() const { return m_value; }
    // The segment within a bar of `width` starting at 0.
    QRectF segmentRect(qreal width) const;
    void paint(QPainter &painter, const QRectF &bar) const;

signals:
    void changed();

private:
    bool m_reduceMotion;
    qreal m_value = 0;
    QVariantAnimation *m_sweep;
};

class SplashPage : public QWidget
{
    Q_OBJECT
public:
    SplashPage(QString status, ThemeController *theme, QWidget *parent = nullptr);

    void setStatus(const QString &status);
    const QString &status() const { return m_status; }
    // 0 before the intro, 1 once it ended (eased).
    qreal introValue() const;
    // Status cross-fade: 1 when the new status shows fully.
    qreal statusFade() const { return m_statusFade; }
    SplashProgress &progress() { return *m_progress; }
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startIntro();

    QPointer<ThemeController> m_theme;
    bool m_reduceMotion = false;
    QString m_status;
    QString m_previousStatus;
    qreal m_statusFade = 1;
    qreal m_intro = 0;
    QVariantAnimation *m_introAnimation;
    QVariantAnimation *m_statusAnimation;
    SplashProgress *m_progress;
    QWidget *m_dragArea;
};

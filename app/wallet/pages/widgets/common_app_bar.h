#pragma once

// The app bar of the wallet pages: 56 high on the given background (#F5F6FA
// unless given); a 52-wide back button (the Material back arrow, 18; #222222
// on a light bar, white on a dark one) that runs the back action, else pops
// the page; the title centred, #222222 17 / 600 whatever the background; the
// actions at the right. A bar is light when its background's relative
// luminance is above 0.5.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;

namespace qv::wallet {

class CommonAppBar : public QWidget
{
    Q_OBJECT
public:
    CommonAppBar(QString title, std::function<void()> onBack = {}, QColor background = QColor(),
                 QList<QWidget *> actions = {}, QWidget *parent = nullptr);

    static bool isLightColor(const QColor &color);

    bool isLight() const { return isLightColor(m_background); }
    QColor foreground() const { return isLight() ? QColor(Qt::black) : QColor(Qt::white); }
    QColor backIconColor() const { return isLight() ? QColor(0x222222) : QColor(Qt::white); }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    QAbstractButton *backButton() const { return m_back; }
    // Shows or hides the back button (pages that close with their own control).
    void setBackVisible(bool visible);

    QSize sizeHint() const override { return {375, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QColor m_background;
    std::function<void()> m_onBack;
    QAbstractButton *m_back;
};

} // namespace qv::wallet

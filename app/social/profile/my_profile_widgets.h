#pragma once

// Widgets of the own-profile panel: the avatar with its change badge and a
// moments setting row.
//
// Main thread.

#include "app/ui/user_avatar.h"

#include <QWidget>

#include <functional>

class AppSpinner;
class QVariantAnimation;

// The 88 px avatar with a 24 px round badge at its bottom-right corner: a
// camera, or a spinner while uploading. A click calls onClick unless busy.
class AvatarBadge : public QWidget
{
    Q_OBJECT
public:
    AvatarBadge(UserAvatarInfo info, std::function<void()> onClick, QWidget *parent = nullptr);
    void setInfo(UserAvatarInfo info);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    UserAvatar *avatar() const { return m_avatar; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    UserAvatar *m_avatar;
    QWidget *m_dot;
    AppSpinner *m_spinner;
    std::function<void()> m_onClick;
    bool m_busy = false;
};

// One setting choice: its text (13) and, when selected, an 18 px green check.
class SettingsOptionRow : public QWidget
{
    Q_OBJECT
public:
    SettingsOptionRow(QString key, std::function<void()> onClick, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    const QString &key() const { return m_key; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_key;
    std::function<void()> m_onClick;
    bool m_selected = false;
    qreal m_hover = 0;
    QVariantAnimation *m_fade;
};

#pragma once

// Widgets of the own-profile panel: the avatar with its change badge and a
// moments setting row.
//
// Main thread.

#include "app/ui/app_tap_area.h"
#include "app/ui/user_avatar.h"

#include <QWidget>

#include <functional>

class AppSpinner;
class QVariantAnimation;

// The 88 px avatar with a 24 px round badge at its bottom-right corner: a
// camera, or a spinner while uploading. A click calls onClick unless busy.
class AvatarBadge : public AppTapArea
{
    Q_OBJECT
public:
    AvatarBadge(UserAvatarInfo info, std::function<void()> onClick, QWidget *parent = nullptr);
    void setInfo(UserAvatarInfo info);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    UserAvatar *avatar() const { return m_avatar; }

private:
    UserAvatar *m_avatar;
    QWidget *m_dot;
    AppSpinner *m_spinner;
    std::function<void()> m_onClick;
    bool m_busy = false;
};

// One setting choice: its text (13) and, when selected, an 18 px green check.
class SettingsOptionRow : public AppTapArea
{
    Q_OBJECT
public:
    SettingsOptionRow(QString key, std::function<void()> onClick, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    const QString &key() const { return m_key; }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &p) override;

private:
    QString m_key;
    bool m_selected = false;
};

#pragma once

// Pieces the two friend profile views share.
//
// Main thread.

#include "app/ui/app_tap_area.h"

#include <QString>
#include <QWidget>

#include <functional>

// A Material icon by name, optionally clickable (hover raises its opacity
// from `idleOpacity` to 1).
class ProfileIcon : public AppTapArea
{
    Q_OBJECT
public:
    // Without `onClick` the icon only shows: the pointer and the keyboard
    // pass it by.
    ProfileIcon(QString name, int size, std::function<void()> onClick = {}, qreal idleOpacity = 1.0,
                QWidget *parent = nullptr);

protected:
    void paintContent(QPainter &p) override;

private:
    QString m_name;
    qreal m_idle;
};

// An area over the widgets it holds (labels, thumbnails: they let the mouse
// through) that calls `onClick` when clicked.
AppTapArea *friendClickArea(std::function<void()> onClick);

// The round avatar of `size` with the green live dot when `live`; a click calls onClick.
QWidget *friendAvatar(const QString &uid, const QString &name, const std::optional<QString> &avatarFileName,
                      const QString &token, int size, bool live, std::function<void()> onClick);

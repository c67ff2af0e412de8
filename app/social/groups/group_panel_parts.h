#pragma once

// The pieces the group info panel is laid out from: its surface, the header
// (avatar, name, owner badge, id and count), the blue "Message" action,
// section labels, hairlines, rows with a value and chevron, switch rows and
// danger rows.
//
// Main thread.

#include "app/ui/app_switch.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace GroupPanelParts {

// The panel's background (the palette's panel colour).
class PanelSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The group avatar (64), the name (16, elided) with "Owner" when `owner`, and
// "Group ID: {id} · {n} members" (or without the count when `count` is "").
class GroupHeader : public QWidget
{
public:
    GroupHeader(const QString &gid, const QString &name, const QString &count, bool owner, const QString &token,
                QWidget *parent = nullptr);
};

QWidget *blueAction(std::function<void()> onTap);
QWidget *sectionLabel(const QString &key);
QWidget *hairline();
// A row (label 14, value right-aligned and elided); with `onTap` a chevron
// follows and the row is clickable, without it the row only shows.
QWidget *infoRow(const QString &name, const QString &label, const QString &value, std::function<void()> onTap);
// A row with a switch; an empty `onChanged` disables the switch.
QWidget *switchRow(const QString &name, const QString &label, bool value, AppSwitch::OnChanged onChanged);
// A centred red action; disabled without `onTap`.
QWidget *dangerRow(const QString &name, const QString &label, std::function<void()> onTap);

} // namespace GroupPanelParts

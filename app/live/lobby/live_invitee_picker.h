#pragma once

// The friend picker of the create meeting dialog: the signed-in user's
// friends filtered by a search text (the display name containing it, in lower
// case), each row with the avatar, the name and a check mark; a click toggles
// a friend. The confirm button counts the selection and returns it in the
// order the friends were picked (possibly empty); cancel returns nothing.
//
// Main thread.

#include "app/live/meeting/meeting_api.h"
#include "app/ui/app_search_field.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class QAbstractButton;
class ProfileChromeDialogFrame;
class QVBoxLayout;

class LiveInviteePicker : public QWidget
{
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<QList<MeetingInvitee>>)>;

    // Opens the picker over `context`'s window; `done` runs once when it closes.
    static LiveInviteePicker *open(QWidget *context, QList<MeetingInvitee> friends, QList<MeetingInvitee> current,
                                   Done done);
    LiveInviteePicker(QList<MeetingInvitee> friends, QList<MeetingInvitee> current, QWidget *parent = nullptr);

    // The friends the search text lets through.
    static QList<MeetingInvitee> filtered(const QList<MeetingInvitee> &friends, const QString &search);

    AppSearchField *searchField() const { return m_search; }
    void toggle(const QString &userId);
    const QList<MeetingInvitee> &selection() const { return m_selection; }
    AppButton *confirmButton() const { return m_confirm; }
    AppButton *cancelButton() const { return m_cancel; }
    // The rows shown now (their object names are "invitee-<id>").
    QList<QAbstractButton *> rows() const;

signals:
    void confirmed(const QList<MeetingInvitee> &selection);
    void cancelled();

private:
    void rebuild();

    QList<MeetingInvitee> m_friends;
    QList<MeetingInvitee> m_selection;
    AppSearchField *m_search;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    AppButton *m_confirm;
    AppButton *m_cancel;
};

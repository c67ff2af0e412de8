#pragma once

// The form that creates a meeting, in the shared dialog frame: the room type
// as two tiles, name and description, the start (a date picker, then a time
// picker) and the duration slider, the public switch, and for a private
// meeting the invited friends as removable chips with an add button that
// opens the friend picker. Emits created() and closes on success; a failure
// keeps the form for another try. While a request runs nothing that could
// change it or close the dialog is enabled.
//
// Main thread.

#include "app/live/lobby/live_pane.h"
#include "app/ui/app_text_field.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

class AppButton;
class AppSwitch;
class ProfileChromeDialogFrame;
class QAbstractButton;
class QLabel;
class QSlider;
class QVBoxLayout;

class LiveCreateDialog : public QWidget
{
    Q_OBJECT
public:
    // Opens the dialog over `context`'s window.
    static LiveCreateDialog *open(QWidget *context, LivePaneUser user, MeetingLobbyService *lobby, const QString &initialName);
    LiveCreateDialog(LivePaneUser user, MeetingLobbyService *lobby, const QString &initialName, QWidget *parent = nullptr);

    // The request the form asks for now (nothing sent).
    CreateMeetingRequest request() const;
    // A slider value stored as the nearest multiple of 5 minutes, 15..480.
    static int snapDuration(int minutes);
    static QString durationText(int minutes);
    // The start time's line: "live.startTime" with the date and the time.
    static QString startText(const QDateTime &start);

    AppTextField *nameField() const { return m_name; }
    AppSwitch *publicSwitch() const { return m_public; }
    AppButton *createButton() const { return m_create; }
    AppButton *cancelButton() const { return m_cancel; }
    const QList<MeetingInvitee> &invitees() const { return m_invitees; }
    // What the friend picker returns: replaces the invitees.
    void setInvitees(QList<MeetingInvitee> invitees);
    void removeInvitee(const QString &userId);
    void setType(const QString &type);
    const QString &type() const { return m_type; }
    void setPublic(bool on);
    void setDuration(int minutes);
    void setStart(const QDateTime &start);
    bool submitting() const { return m_submitting; }

    QCoro::Task<void> submit();

signals:
    void created(const MeetingSummary &meeting);

private:
    // The constructor's steps, each adding its part of the form to `column`.
    void addSection(QVBoxLayout &column, QWidget *content, const char *key);
    void buildTypeTiles(QVBoxLayout &column, QWidget *content);
    void buildBasics(QVBoxLayout &column, QWidget *content, const QString &initialName);
    void buildTiming(QVBoxLayout &column, QWidget *content);
    void buildVisibility(QVBoxLayout &column, QWidget *content);
    void buildInvitees(QVBoxLayout &column, QWidget *content);
    void buildActions();

    void pickStart();
    void pickInvitees();
    void rebuildInvitees();
    void setSubmitting(bool submitting);

    LivePaneUser m_user;
    MeetingLobbyService *m_lobby;
    QPointer<ProfileChromeDialogFrame> m_frame;
    QString m_type = QStringLiteral("voice_room");
    QDateTime m_start;
    QList<MeetingInvitee> m_invitees;
    bool m_submitting = false;

    QAbstractButton *m_voiceTile;
    QAbstractButton *m_videoTile;
    AppTextField *m_name;
    AppTextArea *m_description;
    QAbstractButton *m_startRow;
    QSlider *m_duration;
    QLabel *m_durationText;
    AppSwitch *m_public;
    QWidget *m_inviteSection;
    QWidget *m_chips;
    AppButton *m_add;
    AppButton *m_cancel;
    AppButton *m_create;
};

#pragma once

// The form that creates a meeting: type, name and description, start and
// duration, public or private with invited friends. Closes on success with
// created(); a failure keeps the form for another try.

#include "app/live/live_pane.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QTextEdit;
class AppButton;

class LiveCreateDialog : public QDialog
{
    Q_OBJECT
public:
    LiveCreateDialog(LivePaneUser user, MeetingApi *api, const QString &initialName, QWidget *parent = nullptr);

    // The request the form asks for now (nothing sent).
    CreateMeetingRequest request() const;
    // A slider value stored as the nearest multiple of 5 minutes, 15..480.
    static int snapDuration(int minutes);
    static QString durationText(int minutes);

    QLineEdit *nameField() const { return m_name; }
    QCheckBox *publicSwitch() const { return m_public; }
    QListWidget *invitees() const { return m_invitees; }
    void setType(const QString &type) { m_type = type; }
    void setDuration(int minutes);

    QCoro::Task<void> submit();

signals:
    void created(const MeetingSummary &meeting);

private:
    LivePaneUser m_user;
    MeetingApi *m_api;
    QString m_type = QStringLiteral("voice_room");
    bool m_submitting = false;
    QLineEdit *m_name;
    QTextEdit *m_description;
    QDateTimeEdit *m_start;
    QSlider *m_duration;
    QLabel *m_durationText;
    QCheckBox *m_public;
    QListWidget *m_invitees;
    AppButton *m_create;
};

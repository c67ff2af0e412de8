#pragma once

// Finding a user by account id or e-mail address (a query with "@" searches
// the address) and sending them a friend request with an optional greeting.
// Shown in a 400-wide dialog by showAddFriendDialog.
//
// Main thread.

#include "app/core/models/user_entity.h"
#include "app/ui/app_text_field.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppButton;
class ProfileChromeDialogFrame;
class FriendService;
class ProfilePort;
class QVBoxLayout;

class AddFriendDialog : public QWidget
{
    Q_OBJECT
public:
    explicit AddFriendDialog(ProfilePort &session, QWidget *parent = nullptr);

    AppTextField *searchField() const { return m_search; }
    AppTextField *greetingField() const { return m_greeting; }
    bool searching() const { return m_searching; }
    bool searched() const { return m_searched; }
    bool sending() const { return m_sending; }
    const std::optional<UserEntity> &found() const { return m_found; }
    // "none", "notFound", "self", "already" or "send".
    QString resultState() const;

    // Tools (uishots): shows this search's outcome.
    void setFixture(QString query, std::optional<UserEntity> found);

    QCoro::Task<void> search();
    QCoro::Task<void> sendRequest();

signals:
    void searchFinished();

private:
    void rebuild();
    QWidget *buildNotFound();
    QWidget *buildResultCard(const UserEntity &u);
    QWidget *buildNote(const QString &state);
    void addGreetingAndSend(const QString &keepGreeting);

    QPointer<ProfilePort> m_session;
    FriendService *m_friends;
    AppTextField *m_search;
    AppButton *m_searchButton;
    AppTextField *m_greeting = nullptr;
    QVBoxLayout *m_result;
    bool m_searching = false;
    bool m_searched = false;
    bool m_sending = false;
    std::optional<UserEntity> m_found;
};

ProfileChromeDialogFrame *showAddFriendDialog(QWidget *context, ProfilePort &session);

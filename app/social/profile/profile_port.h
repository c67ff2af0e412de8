#pragma once

// What the profile panels and dialogs need of the window's session: the
// signed-in user, the roster, the REST client (roster requests), the moments
// client (thumbnails, relations, settings), mutes, roster refreshes, the
// user's own profile edits, sign-out, the friend-request watermark and the IM
// friend commands. The window's implementation is SessionProfilePort (over
// its SessionServices and MomentsController); tests give a fake.
//
// Main thread.

#include "app/core/models/friend_entity.h"
#include "app/core/models/user_entity.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class MomentsApi;
class RestClient;
class SessionServices;
class PreferenceStore;

class ProfilePort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<UserEntity> user() const = 0;
    virtual QList<FriendEntity> friends() const = 0;
    virtual RestClient &restClient() = 0;
    virtual MomentsApi &momentsApi() = 0;
    virtual std::optional<QString> displayMail() const = 0;

    virtual bool isConversationMuted(int alarmType, const QString &id) const = 0;
    virtual QCoro::Task<void> setConversationMuted(int alarmType, QString id, bool muted) = 0;
    virtual QCoro::Task<void> refreshRosterAndOffline() = 0;

    virtual QCoro::Task<bool> updateNickname(QString text) = 0;
    virtual QCoro::Task<bool> updateWhatsUp(QString text) = 0;
    virtual QCoro::Task<bool> updateAvatarFromJpeg(QByteArray jpeg) = 0;
    virtual QCoro::Task<void> logout() = 0;

    // The newest friend-request time the user has seen (0 unset) and marking
    // one as seen (ignored for times of 0 or less).
    virtual qint64 readWatermark(const QString &uid) = 0;
    virtual void markRead(const QString &uid, qint64 time) = 0;

    // IM friend commands: the transport's code (0 sent, -1 not logged in).
    virtual int sendAddFriendRequest(std::optional<QString> greeting, QString friendUid, QString myUid) = 0;
    virtual int agreeFriendRequest(QString myNickname, QString myUid, QString requesterUid) = 0;
    virtual int rejectFriendRequest(QString myNickname, QString myUid, QString requesterUid) = 0;

    // The signed-in user's uid, "" when signed out.
    QString myUid() const;
    // The freshest copy of `friendEntity`: its roster entry, else itself.
    FriendEntity freshest(const FriendEntity &friendEntity) const;

signals:
    // The user or the roster changed.
    void changed();
};

// The window's SessionServices (and its moments client) as a ProfilePort.
class SessionProfilePort : public ProfilePort
{
    Q_OBJECT
public:
    SessionProfilePort(SessionServices &session, MomentsApi &moments, QObject *parent = nullptr);

    std::optional<UserEntity> user() const override;
    QList<FriendEntity> friends() const override;
    RestClient &restClient() override;
    MomentsApi &momentsApi() override { return m_moments; }
    std::optional<QString> displayMail() const override;
    bool isConversationMuted(int alarmType, const QString &id) const override;
    QCoro::Task<void> setConversationMuted(int alarmType, QString id, bool muted) override;
    QCoro::Task<void> refreshRosterAndOffline() override;
    QCoro::Task<bool> updateNickname(QString text) override;
    QCoro::Task<bool> updateWhatsUp(QString text) override;
    QCoro::Task<bool> updateAvatarFromJpeg(QByteArray jpeg) override;
    QCoro::Task<void> logout() override;
    qint64 readWatermark(const QString &uid) override;
    void markRead(const QString &uid, qint64 time) override;
    int sendAddFriendRequest(std::optional<QString> greeting, QString friendUid, QString myUid) override;
    int agreeFriendRequest(QString myNickname, QString myUid, QString requesterUid) override;
    int rejectFriendRequest(QString myNickname, QString myUid, QString requesterUid) override;

private:
    SessionServices &m_session;
    MomentsApi &m_moments;
};

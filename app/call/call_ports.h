#pragma once

// What the call controller needs of its window: the messenger (signed-in user,
// IM link, raw IM messages, call records, the friend list) and the window
// manager (opening call windows, noticing that one went away). The main window
// gives the real ones (SessionCallPort, WindowManagerCallHost); tests give fakes.

#include "app/core/models/voip_record_meta.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class CallPort
{
public:
    virtual ~CallPort() = default;
    // The signed-in user's uid; empty when nobody is signed in.
    virtual QString ownUid() const = 0;
    virtual bool imOnline() const = 0;
    // The IM login is the phone's companion login.
    virtual bool pcMode() const = 0;
    // One raw IM message; 0 when it went out.
    virtual int sendRaw(const QString &content, const QString &toUid, int typeu) = 0;
    // The display name of a friend (remark, else nickname); none for a stranger.
    virtual std::optional<QString> friendName(const QString &uid) const = 0;
    // Stores the record as the user's own and sends it to the peer.
    virtual QCoro::Task<void> sendVoipRecordMessage(QString peerUid, VoipRecordMeta meta) = 0;
    // Stores the record as received from the peer; sends nothing.
    virtual QCoro::Task<void> recordVoipLocally(VoipRecordMeta meta, QString peerUid) = 0;
    // Stores the record as the user's own; sends nothing.
    virtual QCoro::Task<void> recordOwnVoipLocally(VoipRecordMeta meta, QString peerUid) = 0;
};

class CallWindowHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens a hidden secondary window with the JSON argument object; gives its id.
    virtual QString createWindow(const QString &argumentsJson) = 0;
    // The secondary windows that exist.
    virtual QStringList windowIds() const = 0;

signals:
    void windowsChanged();
};

#pragma once

// What the chat composer sends besides its text: pasted pictures, pictures
// and files from the picker (several pictures optionally as one album),
// favorites and voice recordings. The disk and picture work runs beside the
// chat media files (ComposerFiles); sending is the session's. Messages the
// session made are reported as the composer reports its own.
//
// Main thread.

#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"
#include "app/media/clipboard_image_paste.h"
#include "app/media/voice_recorder_channel.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class SessionServices;

// A file the picker gave: its name, its path and, when already read, its bytes.
struct PickedFile
{
    QString name;
    QString path;
    std::optional<QByteArray> bytes;
};

// The session's last error in a snack bar over `where`, else the text of
// `fallbackKey` (nothing when that is empty).
void showSessionError(QWidget *where, SessionServices *session, const QString &fallbackKey);

class ComposerAttachments : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxPickedImages = 99;

    // `owner`: the composer (the dialogs' and snack bars' parent); `clock`:
    // milliseconds since the epoch; `target`: the conversation shown.
    ComposerAttachments(SessionServices &session, QWidget &owner, std::function<qint64()> clock,
                        std::function<Conversation()> target);

    QCoro::Task<void> pickAndSend(bool image);
    QCoro::Task<void> sendPickedImages(QList<PickedFile> files);
    QCoro::Task<void> pickAndSendFavorite();
    QCoro::Task<void> pasteImage(ClipboardImagePayload payload);
    QCoro::Task<void> sendVoice(VoiceRecordResult recorded);

    // --- what tests and shots replace -------------------------------------------------
    // Where picked and pasted pictures and picked files are written before
    // sending: qv::sentFilesFolder(), only this user's.
    QString tempFolder;
    // The platform file picker: pictures only (several) or any one file.
    std::function<QCoro::Task<QList<PickedFile>>(bool images)> pickFiles;
    // The image editor: JPEG bytes, or none when cancelled.
    std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray bytes)> editImage;

signals:
    void messageAppended(const ChatMessage &message);
    void outgoingUpserted(const ChatMessage &message);

private:
    QCoro::Task<void> editAndSendImage(QByteArray bytes);
    // `staged`: `path` is a copy this composer wrote into tempFolder.
    QCoro::Task<void> sendPickedBytes(QByteArray bytes, QString path, QString name, bool isImage, bool staged);
    QCoro::Task<void> sendAlbum(QList<PickedFile> files);
    // What a send calls when its message is made (before the upload): the
    // message shows at once and `created` records that it was.
    std::function<void(const ChatMessage &)> announceCreated(std::shared_ptr<bool> created);
    // Asks whether three or more pictures go as one album: none when cancelled.
    QCoro::Task<std::optional<bool>> askMerge();
    void say(const QString &text);
    void sayLastErrorOr(const QString &key);

    QPointer<SessionServices> m_session;
    QWidget &m_owner;
    std::function<qint64()> m_clock;
    std::function<Conversation()> m_target;
};

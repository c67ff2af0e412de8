#pragma once

// One row of the chat message list: the sender's avatar, the bubble with a
// body by message type, an optional quote block above the body, and the
// upload state of outgoing media. Pointer input on the row becomes the
// signals below; the chat page connects the ones it handles.
//
// The bubble reads the message and never changes it. It is rebuilt from its
// inputs (setMessage, setUploadState); the only state it keeps is what its
// bodies need while shown (a picture's pixel size, the voice wave, an album's
// animation). An album's front picture and expanded state live per message
// fingerprint for the life of the process (AlbumStateStore), so a recreated
// row shows them again.
//
// Main thread.

#include "app/core/models/chat_message.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

// A short video or video file to play: the chat page opens the video player
// page with it.
struct VideoOpenRequest
{
    QString url;
    QString title;
    QString cacheKind; // "videos"
    QString extension; // the file extension of the name, lower case, "" for none

    bool operator==(const VideoOpenRequest &) const = default;
};

class MessageBubble : public QWidget
{
    Q_OBJECT
public:
    // What the bubble shows for its message.
    enum class Body {
        None,       // revoke command: an empty row of height 0
        Notice,     // system and revoke notices
        Text,
        Picture,
        Voice,
        Gift,
        File,
        ShortVideo,
        Contact,
        Location,
        Call,
        RedPacket,
        Meeting,
        Album,
    };
    Q_ENUM(Body)

    // `token`: the signed-in user's access token, sent with picture downloads
    // and avatars; none or empty for no header.
    MessageBubble(ChatMessage message, QString myUid, std::optional<QString> token, QWidget *parent = nullptr);
    ~MessageBubble() override;

    const ChatMessage &message() const { return m_message; }
    const QString &myUid() const { return m_myUid; }
    const std::optional<QString> &token() const { return m_token; }
    void setMessage(ChatMessage message);

    // Outgoing uploads: `progress` 0..100 while an upload runs (none when
    // none runs); `failed` when the upload or send failed (retryRequested()
    // is then offered).
    void setUploadState(std::optional<int> progress, bool failed);
    std::optional<int> uploadProgress() const { return m_uploadProgress; }
    bool uploadFailed() const { return m_uploadFailed; }

    Body body() const { return m_body; }
    static Body bodyFor(const ChatMessage &message);

signals:
    // Primary tap on the incoming sender's avatar.
    void avatarTapped();
    // Secondary press on the incoming sender's avatar, at the global position.
    void avatarSecondaryTapped(QPoint globalPos);
    // Secondary press anywhere on the bubble (the message menu).
    void menuRequested(QPoint globalPos);
    // Tap on a picture that is neither uploading nor failed.
    void openImage(const ChatMessage &message);
    // Tap on a cell of an expanded album.
    void openAlbumImage(const ChatMessage &message, int index);
    // Tap on a failure overlay or state line.
    void retryRequested();
    // Tap on the quote block.
    void quoteTapped();
    // Tap on a short video or a video file.
    void openVideo(const VideoOpenRequest &request);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;

private:
    void rebuild();
    void buildNotice();
    void buildRow();
    QWidget *buildBubble();
    QWidget *buildBody(QWidget *parent);
    QWidget *buildQuote(QWidget *parent);
    QWidget *buildSideStatus();
    void watchPointer(QWidget *root);
    void updateAvatarCursor();

    ChatMessage m_message;
    QString m_myUid;
    std::optional<QString> m_token;
    std::optional<int> m_uploadProgress;
    bool m_uploadFailed = false;
    Body m_body = Body::Text;
    QWidget *m_content = nullptr; // everything built for the current inputs
    QWidget *m_peerAvatar = nullptr;
    quint64 m_menuStamp = 0; // the last reported menu press
    QPoint m_menuPos;
};

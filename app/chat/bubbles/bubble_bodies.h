#pragma once

// The bodies of message bubbles by type. Each is a small widget painted from
// theme tokens; taps become signals that MessageBubble forwards.

#include "app/chat/bubbles/bubble_parts.h"
#include "app/chat/chat_style.h"
#include "app/core/models/chat_message.h"
#include "app/core/models/file_meta.h"
#include "app/ui/app_tap_area.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppLabel;
class AppSpinner;
class QVariantAnimation;
class VoicePlayerManager;
struct VideoOpenRequest;

// What every body gets from its bubble.
struct BodyInputs
{
    ChatMessage message;
    QString myUid;
    std::optional<QString> token;
    std::optional<int> uploadProgress;
    bool uploadFailed = false;

    bool outgoing() const { return message.isOutgoing; }
    bool uploading() const { return uploadProgress.has_value(); }
};

namespace BubbleColors {
ColorRef accent();          // the chat's blue (ChatStyle::blue)
inline constexpr QRgb kRed = ChatStyle::kRed;
inline constexpr QRgb kPlaceholder = 0xFFE6E8EB;
TextLook base();            // the message text's look (ChatStyle::Bubbles::kBody)
} // namespace BubbleColors

// A body painted in one piece, with a fixed size and an optional tap.
class PaintedBody : public AppTapArea
{
    Q_OBJECT
public:
    explicit PaintedBody(QWidget *parent = nullptr);
    // A tappable body takes clicks and the keyboard; another lets the pointer
    // through to its bubble.
    void setTappable(bool tappable);

public slots:
    // Paints again (the content changed).
    void refresh();

signals:
    void tapped();

protected:
    // Draws the body; the result is kept until refresh() or a resize.
    void paintContent(QPainter &p) override = 0;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_tappable = false;
    QPixmap m_cache;
};

// A one-line text in the base style (gift messages).
class PlainTextBody : public PaintedBody
{
    Q_OBJECT
public:
    PlainTextBody(QString text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &p) override;

private:
    QString m_text;
};

// The file row: icon box, name, size and the upload state line ("file-send-failed" or
// "file-upload-progress"). A tap retries, or opens the file (safely; see BubbleFileOpen).
class FileBody : public PaintedBody
{
    Q_OBJECT
public:
    FileBody(const BodyInputs &inputs, FileMeta meta, bool withUploadState, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    const FileMeta &meta() const { return m_meta; }
    AppLabel *stateLine() const { return m_state; }

signals:
    void retry();
    void openVideo(const VideoOpenRequest &request);

protected:
    void paintContent(QPainter &p) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTap();
    qreal textWidth() const;

    BodyInputs m_in;
    FileMeta m_meta;
    AppLabel *m_state = nullptr;
};

// A 200 x 140 video tile with its thumbnail, a play button, the name and the size.
class ShortVideoBody : public PaintedBody
{
    Q_OBJECT
public:
    ShortVideoBody(const BodyInputs &inputs, FileMeta meta, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {200, 140}; }
    VideoOpenRequest request() const;

signals:
    void openVideo(const VideoOpenRequest &request);

protected:
    void paintContent(QPainter &p) override;

private:
    BodyInputs m_in;
    FileMeta m_meta;
    BubblePicture *m_thumb = nullptr;
};

// Contact or group card, location, call record, red packet or transfer, meeting card.
class CardBody : public PaintedBody
{
    Q_OBJECT
public:
    enum class Kind { Contact, Location, Call, RedPacket, Meeting };
    CardBody(Kind kind, const BodyInputs &inputs, QWidget *parent = nullptr);
    QSize sizeHint() const override { return m_size; }
    // The texts drawn, top to bottom (tests).
    const QStringList &lines() const { return m_lines; }

protected:
    void paintContent(QPainter &p) override;

private:
    void setUpContact(const QString &content);
    void setUpLocation(const QString &content);
    void setUpCall(const QString &content);
    void setUpRedPacket(const QString &content);
    void setUpMeeting(const QString &content);
    void measure();

    Kind m_kind;
    BodyInputs m_in;
    QStringList m_lines;
    QString m_icon;
    QSize m_size;
    BubblePicture *m_preview = nullptr;
};

// The quoted message above a body: "<sender>: <preview>" (the colon of the UI language), an album thumbnail
// when the quote is an album, a left border; a tap emits tapped().
class QuoteBlock : public PaintedBody
{
    Q_OBJECT
public:
    QuoteBlock(const BodyInputs &inputs, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QString text() const { return m_text; }
    bool hasThumbnail() const { return m_thumb != nullptr; }

protected:
    void paintContent(QPainter &p) override;

private:
    BodyInputs m_in;
    QString m_text;
    BubblePicture *m_thumb = nullptr;
};

// A picture message: sized to the picture (200 x 200 until known), with the
// upload overlays; a tap opens it, retries, or does nothing while uploading.
class PictureBody : public PaintedBody
{
    Q_OBJECT
public:
    PictureBody(const BodyInputs &inputs, QWidget *parent = nullptr);
    QSize sizeHint() const override { return m_box; }
    QSize boxSize() const { return m_box; }
    // The picture's pixels arrived (also used by tests).
    void setPixelSize(QSize pixels);
    bool showsPlaceholder() const { return m_failed; }

signals:
    void retry();
    void open();

protected:
    void paintContent(QPainter &p) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onLoaded();
    void placeOverlay();

    BodyInputs m_in;
    BubblePicture *m_picture;
    UploadOverlay *m_overlay = nullptr;
    QSize m_box{200, 200};
    bool m_failed = false;
};

// A voice message: play state from the voice player, the wave while playing,
// the duration label; a tap plays or pauses it.
class VoiceBody : public PaintedBody
{
    Q_OBJECT
public:
    VoiceBody(const BodyInputs &inputs, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QString label() const;
    bool isPlaying() const;
    bool isLoading() const;
    bool isFailed() const;

protected:
    void paintContent(QPainter &p) override;
    void showEvent(QShowEvent *event) override;

private:
    VoicePlayerManager &voicePlayer() const;
    void follow();
    void onTap();

    BodyInputs m_in;
    QPointer<VoicePlayerManager> m_followed;
    QMetaObject::Connection m_following;
    QString m_fileName;
    int m_seconds = 0;
    AppSpinner *m_spinner;
    QVariantAnimation *m_wave;
    qreal m_waveT = 0;
};

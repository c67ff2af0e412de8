#pragma once

// The root page of a call window: the peer's blurred avatar (or the remote
// picture) behind the voice layout (avatar, name, status or duration, line
// badge, waveform) or the video layout (remote picture, duration shade, local
// preview), the notice and the control row of the call's state. Always dark.
// It renders CallWindowModel and passes every control on to it.

#include <QImage>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class CallWindowModel;
class QAbstractButton;
class RtcVideoView;
class TextureRegistry;
class UserAvatar;

class CallWindowPage : public QWidget
{
    Q_OBJECT
public:
    // `textures`: the window's texture registry (the engine's video), may be null.
    // `avatarUrl` and `avatarHeaders`: the peer's avatar for the backdrop ("" none).
    CallWindowPage(CallWindowModel &model, TextureRegistry *textures, QString avatarUrl, QVariantMap avatarHeaders,
                   QWidget *parent = nullptr);
    ~CallWindowPage() override;

    // "mm:ss" below an hour, else "hh:mm:ss".
    static QString timerText(int seconds);
    // The status line of the voice layout ("" while talking).
    QString statusText() const;
    // Whether the video layout is shown.
    bool showsVideo() const;
    // Sets the backdrop's picture directly (screenshots and tests).
    void setBackdropImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void layoutChildren();
    void paintVoice(QPainter &p);
    void paintVideo(QPainter &p);
    void paintBadge(QPainter &p, const QPointF &centre);
    void paintWaveform(QPainter &p, const QRectF &box);
    QRectF localPreviewRect() const;
    QAbstractButton *makeButton(const QString &name, const QString &icon, QRgb (*colour)());

    CallWindowModel &m_model;
    QPointer<TextureRegistry> m_textures;
    QImage m_backdrop;       // the avatar, downscaled and blurred
    QImage m_remoteBackdrop; // the remote picture, downscaled and blurred
    UserAvatar *m_avatar = nullptr;
    RtcVideoView *m_remoteView = nullptr;
    RtcVideoView *m_localView = nullptr;
    QWidget *m_controls = nullptr;
    QAbstractButton *m_cancel = nullptr;
    QAbstractButton *m_reject = nullptr;
    QAbstractButton *m_answer = nullptr;
    QAbstractButton *m_switch = nullptr;
    QAbstractButton *m_camera = nullptr;
    QAbstractButton *m_mute = nullptr;
    QAbstractButton *m_hangup = nullptr;
    QAbstractButton *m_close = nullptr;
};

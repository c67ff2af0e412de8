#pragma once

// The page on which the user writes a post, pushed inside the moments window:
// text of up to 2000 characters, up to 9 pictures (no duplicates) or exactly
// one video (never both), and who may see it (friends, only me, only the
// chosen friends, all friends but the chosen). Publishing creates a draft,
// uploads its media one after the other, publishes it, puts the post at the
// top of the feed and closes the page. While a video is inspected or a post
// published, a layer absorbs all input and Escape and Cancel do nothing.
//
// Main thread.

#include "app/core/models/friend_entity.h"
#include "app/social/moments/moment_video_probe.h"
#include "app/ui/app_text_field.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class AppButton;
class AppLabel;
class ComposeImageGrid;
class ComposeVideoPreview;
class MomentsController;
class QVBoxLayout;

class ComposeMomentPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxImages = 9;
    static constexpr int kMaxLength = 2000;

    explicit ComposeMomentPage(MomentsController &controller, QWidget *parent = nullptr);
    ~ComposeMomentPage() override;

    // The file pickers and the video check (tests and shots replace them).
    std::function<QCoro::Task<QStringList>()> pickImageFiles;
    std::function<QCoro::Task<std::optional<QString>>()> pickVideoFile;
    std::function<QCoro::Task<MomentVideoInspection>(QString path)> inspectVideo;

    // --- state --------------------------------------------------------------------
    QString text() const;
    const QStringList &images() const { return m_images; }
    const std::optional<MomentLocalVideo> &video() const { return m_video; }
    int visibility() const { return m_visibility; }
    const QSet<QString> &audience() const { return m_audience; }
    bool busy() const { return m_busy; }
    const QString &status() const { return m_status; }
    const std::optional<QString> &error() const { return m_error; }
    bool canPublish() const;
    // Every status text shown during the last publish, in order (tests).
    const QStringList &statusHistory() const { return m_statusHistory; }

    AppTextArea *editor() const { return m_editor; }
    AppButton *publishButton() const { return m_publish; }
    void focusEditor();

    // --- actions ------------------------------------------------------------------
    void setText(const QString &text);
    // Appends picked pictures (in order, no duplicates, at most 9 in all).
    void addImages(const QStringList &paths);
    void removeImage(int index);
    QCoro::Task<void> pickImages();
    QCoro::Task<void> pickVideo();
    QCoro::Task<void> useVideo(QString path);
    void removeVideo();
    void setVisibility(int type);
    void setAudienceMember(const QString &uid, bool included);
    QCoro::Task<void> publish();
    // Closes the page unless busy.
    void requestClose();

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The constructor's steps, each adding its part to the page.
    QWidget *buildBar();
    void buildEditor(QVBoxLayout &body);
    void buildMedia(QVBoxLayout &body);
    void buildVisibility(QVBoxLayout &body);
    void buildAudience(QVBoxLayout &body);
    void buildBanner(QVBoxLayout &body);
    void buildBusyLayer();
    void wire(MomentsController &controller);

    void setBusy(bool busy, const QString &status = {});
    void setStatus(const QString &status);
    void setError(std::optional<QString> error);
    void sync();
    void rebuildAudience();
    void showVisibilityMenu();
    // The user's default ("only me" or friends) as the page opens, unless a type was chosen first.
    QCoro::Task<void> loadDefaultVisibility();

    QPointer<MomentsController> m_controller;
    QStringList m_images;
    std::optional<MomentLocalVideo> m_video;
    int m_visibility = 0;
    bool m_visibilityChosen = false;
    QSet<QString> m_audience;
    QList<FriendEntity> m_audienceFriends; // as listed
    bool m_busy = false;
    QString m_status;
    QStringList m_statusHistory;
    std::optional<QString> m_error;

    AppTextArea *m_editor;
    AppLabel *m_counter;
    AppButton *m_publish;
    AppButton *m_cancel;
    ComposeImageGrid *m_grid;
    ComposeVideoPreview *m_preview;
    AppButton *m_addVideo;
    AppLabel *m_visibilityValue;
    QWidget *m_audienceBox;
    AppLabel *m_audienceTitle;
    QVBoxLayout *m_audienceRows;
    QWidget *m_banner;
    AppLabel *m_bannerText;
    QWidget *m_overlay;
    AppLabel *m_overlayText;
};

#pragma once

#include "app/chat/pages/full_window_page.h"
#include "app/chat/viewers/image_viewer_math.h"
#include "app/core/models/chat_message.h"

#include <QImage>
#include <QList>
#include <QTransform>

#include <optional>

#include <qcoro/qcorotask.h>

class AppButton;
class ChatMediaFiles;
class QAbstractButton;

// The full-window viewer of a conversation's pictures: fit or actual size,
// zoom by buttons, keys, wheel and double click about a focal point, pan,
// quarter-turn view rotation, paging through the messages and the QR scan.
// The picture is never changed.
class ImageViewerPage : public FullWindowPage
{
    Q_OBJECT
public:
    ImageViewerPage(QList<ChatMessage> messages, int initialIndex, QString userUid, QString token,
                    ChatMediaFiles &files, QWidget *parent = nullptr);
    // Opens the viewer over the window of `context` on messages[initialIndex].
    // `files` must outlive the page.
    static ImageViewerPage *open(QWidget *context, QList<ChatMessage> messages, int initialIndex, QString userUid,
                                 QString token, ChatMediaFiles &files);

    int index() const { return m_paging.index(); }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &file() const { return m_file; }
    std::optional<QSize> natural() const { return m_natural; }
    const QTransform &transform() const { return m_transform; }
    int quarterTurns() const { return m_quarterTurns; }
    bool actualSize() const { return m_actualSize; }
    QString counterText() const;

    // The inputs (buttons and keys call these).
    void zoomBy(double factor, std::optional<QPointF> focal = std::nullopt);
    void resetView();
    void toggleActualSize();
    void rotateView();
    void page(int step);
    void scanQr();
    void reload();

signals:
    // A load finished (or failed) for the message shown.
    void loadSettled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> load();
    void centre();
    void layoutChrome();
    bool pictureShown() const;

    QList<ChatMessage> m_messages;
    QString m_userUid;
    QString m_token;
    ChatMediaFiles &m_files;
    ImageViewerPaging m_paging;
    QTransform m_transform;
    QString m_file;
    QImage m_image;
    std::optional<QSize> m_natural;
    bool m_loading = true;
    std::optional<QString> m_error;
    int m_quarterTurns = 0;
    bool m_actualSize = false;
    std::optional<QPointF> m_dragFrom;
    bool m_pressedOnBackdrop = false;

    QAbstractButton *m_prev;
    QAbstractButton *m_next;
    QWidget *m_toolbar;
    QAbstractButton *m_fitButton;
    AppButton *m_retry;
    QWidget *m_dragStrip;
};

#pragma once

#include "app/chat/pages/full_window_page.h"

#include <QImage>
#include <QSize>
#include <QTransform>

#include <optional>

#include <qcoro/qcorotask.h>

class ChatImageSource;

// A user's avatar, large, with zoom (0.4..6) and pan. A click outside the
// picture, Escape and the Close button close it.
class AvatarPreviewPage : public FullWindowPage
{
    Q_OBJECT
public:
    AvatarPreviewPage(QString uid, QString title, QString token, QString fileName, ChatImageSource &images,
                      QWidget *parent = nullptr);

    // 0.78 × the shorter side, clamped to 160..720.
    static int squareSide(const QSize &page);
    // The avatar's URL with the file name as its cache-bust value.
    static QString pictureUrl(const QString &uid, const QString &fileName);

    // None when the file name is empty (the "not set" notice is shown instead).
    static AvatarPreviewPage *show(QWidget *context, const QString &token, const QString &fileName,
                                   const QString &title, const QString &uid, ChatImageSource &images);

    const QString &url() const { return m_url; }
    const QImage &image() const { return m_image; }
    QRectF squareRect() const;

signals:
    void pictureLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> load(ChatImageSource &images);

    QString m_uid;
    QString m_title;
    QString m_token;
    QString m_url;
    QImage m_image;
    QTransform m_transform;
    std::optional<QPointF> m_dragFrom;
    bool m_pressOutside = false;
    QWidget *m_close;
};

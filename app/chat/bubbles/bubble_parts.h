#pragma once

// Small painted pieces shared by the bubble bodies: the progress ring, the
// upload overlays of pictures and albums, and a picture loaded from a local
// file or from the network through the shared image cache.

#include "app/ui/app_spinner.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/theme_look.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

// The failure overlay (an error icon of 28 over "Retry", white; a tap emits
// retry()) or the progress overlay (a 32 px ring over "Sending" or "<n>%").
// Its object name is the design's key: "image-send-failed" or
// "image-upload-progress".
class UploadOverlay : public AppTapArea
{
    Q_OBJECT
public:
    // `progress`: none for the failure overlay.
    static UploadOverlay *failure(QWidget *parent);
    static UploadOverlay *uploading(int progress, QWidget *parent);

    bool isFailure() const { return m_failure; }
    QString label() const;
    QSize sizeHint() const override;

signals:
    void retry();

protected:
    void paintContent(QPainter &p) override;

private:
    UploadOverlay(bool failure, int progress, QWidget *parent);

    bool m_failure;
    int m_progress;
    AppSpinner *m_spinner = nullptr;
};

// A picture for a bubble: the local file when it can be read, else the URLs
// in order through the image cache (with `headers`), else nothing. Decoding
// runs off the UI thread. Emits changed() when the image or state changes.
class BubblePicture : public QObject
{
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };

    // Fetches through the image cache of the window its parent widget is in.
    explicit BubblePicture(QObject *parent = nullptr);
    void load(const QString &localPath, QStringList urls, QVariantMap headers);

    State state() const { return m_state; }
    const QImage &image() const { return m_image; }

signals:
    void changed();

private:
    void tryUrl(int index, quint64 generation);
    void finish(QImage image, quint64 generation);

    QStringList m_urls;
    QVariantMap m_headers;
    QImage m_image;
    State m_state = State::Failed;
    quint64 m_generation = 0;
};

namespace BubblePaint {
// "Authorization" with the token, when there is one.
QVariantMap authHeaders(const std::optional<QString> &token);
// Draws `image` into `box` with cover or contain fit.
void drawImage(QPainter &p, const QRectF &box, const QImage &image, bool cover);
// Text elided to `lines` lines within `width`; returns the height used.
qreal drawText(QPainter &p, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
               int lines, Qt::Alignment align = Qt::AlignLeft);
// Height of `text` wrapped to `width`, at most `lines` lines.
qreal textHeight(const QString &text, const QFont &font, qreal width, int lines);
// Paints `widget` from `cache`, first drawing it there with `draw` (antialiased) when the cache is
// empty or made for another pixel ratio. Callers clear the cache when size or content change.
void paintCached(QWidget &widget, QPixmap &cache, const std::function<void(QPainter &)> &draw);
} // namespace BubblePaint

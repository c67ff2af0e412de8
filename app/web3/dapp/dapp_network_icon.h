#pragma once

// A DApp icon from an arbitrary host in a box of fixed size. Ordinary raster
// URLs go through the window's image cache first; SVG and WebP URLs, and any
// URL after the ordinary load failed once, go through the own fetch of
// DappIconLoader (proxy fallback, format sniffing, SVG kept, WebP as PNG).
// While loading the placeholder is painted, after a failure the fallback; the
// box never changes size.
//
// Main thread.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class AppImageCache;
class DappIconLoader;
class QSvgRenderer;

class DappNetworkIcon : public QWidget
{
    Q_OBJECT
public:
    enum class State { Empty, Loading, Loaded, Failed };
    // Paints the placeholder or fallback into the box.
    using Painter = std::function<void(QPainter &, const QRectF &)>;
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    DappNetworkIcon(QString url, int width, int height, QWidget *parent = nullptr);
    ~DappNetworkIcon() override;

    // Placeholder while loading; fallback on failure (each defaults to the
    // other; with neither, nothing is painted).
    void setPlaceholder(Painter painter);
    void setFallback(Painter painter);
    void setHeaders(Headers headers);
    void setCornerRadius(qreal radius);
    // Another image cache or loader than the window's (tests).
    void setImageCache(AppImageCache *cache);
    void setLoader(DappIconLoader *loader);
    // A new URL starts over (the forced own fetch is cleared).
    void setUrl(const QString &url);

    const QString &url() const { return m_url; }
    State state() const { return m_state; }
    // Whether the own fetch is used for the current URL.
    bool usesOwnFetch() const { return m_ownFetch; }
    bool isSvg() const { return bool(m_svg); }

    QSize sizeHint() const override { return m_size; }

signals:
    void stateChanged(DappNetworkIcon::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void prepare();
    void startPlain();
    void startOwnFetch();
    void setState(State state);
    void showBytes(const QByteArray &bytes, bool svg);

    QString m_url;
    QSize m_size;
    qreal m_radius = 0;
    Painter m_placeholder;
    Painter m_fallback;
    Headers m_headers;
    AppImageCache *m_cache = nullptr;
    QPointer<DappIconLoader> m_loader;
    State m_state = State::Empty;
    bool m_ownFetch = false;
    bool m_forced = false;
    bool m_started = false;
    int m_generation = 0;
    QImage m_image;
    std::unique_ptr<QSvgRenderer> m_svg;
};

/*
 * Supplies what bubble bodies share: the upload overlay, a picture loader, and helpers for cached
 * painting, image fitting and text limited to a number of lines. The loader tries a local copy
 * first, then the addresses in order until one yields an image, and signals once when it has an
 * image or has run out. Each load takes a new generation number that its callbacks carry, so late
 * results of an earlier load are dropped. Measuring and drawing text use the same line breaking,
 * so a height asked for beforehand fits what is painted.
 */
#include "app/chat/bubbles/bubble_parts.h"

#include "app/chat/bubbles/bubble_services.h"
#include "app/chat/bubbles/bubbles_style.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_image_cache.h"
#include "platform/sent_copies.h"

#include <QFile>
#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QtConcurrentRun>

namespace {
} // namespace

// ---- UploadOverlay ----

UploadOverlay *UploadOverlay::failure(QWidget *parent)
{
    return new UploadOverlay(true, 0, parent);
}

UploadOverlay *UploadOverlay::uploading(int progress, QWidget *parent)
{
    return new UploadOverlay(false, progress, parent);
}

UploadOverlay::UploadOverlay(bool failure, int progress, QWidget *parent)
    : AppTapArea(parent)
    , m_failure(failure)
    , m_progress(progress)
{
    setObjectName(failure ? QStringLiteral("image-send-failed") : QStringLiteral("image-upload-progress"));
    if (failure) {
        connect(this, &QAbstractButton::clicked, this, &UploadOverlay::retry);
    } else {
        // The progress only shows: the pointer and the keyboard pass it by.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        m_spinner = new AppSpinner(32, 2.8, fixedColor(0xFFFFFFFF), this);
        // Progress of 0 or less is passed as no value, matching label(), which then shows a text
        // instead of a percentage; 45 becomes 0.45.
        m_spinner->setProgress(progress > 0 ? std::optional<qreal>(progress / 100.0) : std::nullopt);
    }
    // The size depends on the label, so the failure flag and progress must be set by now. The
    // spinner is centred afterwards because width() is not final before this.
    setFixedSize(sizeHint());
    if (m_spinner)
        m_spinner->move((width() - 32) / 2, 0);
}

QString UploadOverlay::label() const
{
    if (m_failure)
        return AppStrings::s(QStringLiteral("chat.retrySend"));
    return m_progress <= 0 ? AppStrings::s(QStringLiteral("chat.uploading")) : QString::number(m_progress) + QLatin1Char('%');
}

QSize UploadOverlay::sizeHint() const
{
    const QFont font = (m_failure ? ChatStyle::Bubbles::kUploadFailed : ChatStyle::Bubbles::kUploadProgress).font();
    const int textWidth = QFontMetrics(font).horizontalAdvance(label());
    const int icon = m_failure ? 28 : 32;
    return {std::max(icon, textWidth) + 4, icon + 4 + QFontMetrics(font).height()};
}

void UploadOverlay::paintContent(QPainter &p)
{
    // The icon size and the gap of 4 repeat those in sizeHint(); change them together or the label
    // is cut off. While uploading, the spinner child fills the icon's place and only the label is
    // painted here.
    const int icon = m_failure ? 28 : 32;
    if (m_failure)
        AppIcons::paintNamed(p, QRectF((width() - icon) / 2.0, 0, icon, icon), QStringLiteral("error"), Qt::white);
    p.setFont((m_failure ? ChatStyle::Bubbles::kUploadFailed : ChatStyle::Bubbles::kUploadProgress).font());
    p.setPen(Qt::white);
    p.drawText(QRectF(0, icon + 4, width(), height() - icon - 4), Qt::AlignHCenter | Qt::AlignTop, label());
}

// ---- BubblePicture ----

BubblePicture::BubblePicture(QObject *parent)
    : QObject(parent)
{
}

// Replaces any load in progress: the old image is dropped at once and pending callbacks become
// stale. No signal marks this start; changed() comes only with the outcome.
void BubblePicture::load(const QString &localPath, QStringList urls, QVariantMap headers)
{
    const quint64 generation = ++m_generation;
    m_urls = std::move(urls);
    m_headers = std::move(headers);
    m_image = {};
    m_state = State::Loading;
    if (localPath.isEmpty()) {
        // With no addresses either, this fails immediately and changed() is emitted before load()
        // returns, so listeners must be connected beforehand.
        tryUrl(0, generation);
        return;
    }
    // Reading and decoding run on a pool thread to keep the interface responsive. The lambda holds
    // its own copy of the path and touches no member, so this object may be destroyed meanwhile.
    auto future = QtConcurrent::run([localPath] {
        QFile file;
        QImage image;
        if (qv::openLocalFile(file, localPath))
            image.load(&file, nullptr);
        return image;
    });
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        QImage image = watcher->result();
        if (generation != m_generation)
            return;
        // A file that cannot be opened and one that cannot be decoded both give a null image, and
        // both fall back to the addresses.
        if (image.isNull())
            tryUrl(0, generation);
        else
            finish(std::move(image), generation);
    });
    // Set after connecting, so that a decode that finishes quickly is still reported.
    watcher->setFuture(future);
}

void BubblePicture::tryUrl(int index, quint64 generation)
{
    // Running past the last address is how a load fails; an empty list gets here at index 0.
    if (index >= m_urls.size()) {
        finish({}, generation);
        return;
    }
    AppImageCache &images = BubbleServices::of(qobject_cast<QWidget *>(parent())).imageCache();
    images.fetchImage(m_urls.at(index), m_headers, this, [this, index, generation](QImage image) {
        if (generation != m_generation)
            return;
        if (image.isNull())
            tryUrl(index + 1, generation);
        else
            finish(std::move(image), generation);
    });
}

void BubblePicture::finish(QImage image, quint64 generation)
{
    if (generation != m_generation)
        return;
    m_image = std::move(image);
    m_state = m_image.isNull() ? State::Failed : State::Loaded;
    // Image and state are both final before the signal, so a slot can read them directly.
    emit changed();
}

// ---- painting helpers ----

namespace BubblePaint {

// The token is sent exactly as given, with no scheme put before it. An absent or empty token
// yields no header at all.
QVariantMap authHeaders(const std::optional<QString> &token)
{
    QVariantMap headers;
    if (token && !token->isEmpty())
        headers.insert(QStringLiteral("Authorization"), *token);
    return headers;
}

// Calls draw only when the cache is null or the screen's pixel ratio has changed. A new widget
// size or new content is not noticed here, so the caller must clear the cache for those.
void paintCached(QWidget &widget, QPixmap &cache, const std::function<void(QPainter &)> &draw)
{
    const qreal dpr = widget.devicePixelRatioF();
    if (cache.isNull() || cache.devicePixelRatio() != dpr) {
        // A 200 x 140 widget at ratio 2 gets 400 x 280 pixels; setting the ratio lets draw keep
        // using widget coordinates.
        cache = QPixmap(widget.size() * dpr);
        cache.setDevicePixelRatio(dpr);
        cache.fill(Qt::transparent);
        QPainter content(&cache);
        content.setRenderHint(QPainter::Antialiasing);
        draw(content);
    }
    QPainter p(&widget);
    p.drawPixmap(0, 0, cache);
}

void drawImage(QPainter &p, const QRectF &box, const QImage &image, bool cover)
{
    if (image.isNull() || box.isEmpty())
        return;
    const QSizeF source = image.size();
    // For a 400 x 200 image in a 200 x 200 box, cover keeps 400 x 200 and the clip cuts 100 from
    // each side; otherwise it shrinks to 200 x 100, centred.
    QSizeF scaled = source.scaled(box.size(), cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), scaled);
    target.moveCenter(box.center());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Intersecting keeps a clip the caller has already set, such as rounded corners.
    p.setClipRect(box, Qt::IntersectClip);
    p.drawImage(target, image);
    p.restore();
}

namespace {

struct Lines
{
    QStringList lines;
    qreal lineHeight = 0;
};

// Breaks text into at most maxLines lines. The last allowed line takes all the remaining text and
// is elided if that is too wide. A maxLines below 1 would never match the count and so set no
// limit, which is why both callers raise it to 1.
Lines layoutLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    Lines out;
    const QFontMetricsF metrics(font);
    out.lineHeight = metrics.height();
    QTextLayout layout(text, font);
    layout.beginLayout();
    int count = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++count;
        if (count == maxLines) {
            const QString rest = text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            out.lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // Spaces left at a break would shift centred or right-aligned lines.
        out.lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

} // namespace

qreal drawText(QPainter &p, const QRectF &box, const QString &text, const QFont &font, const QColor &color, int lines,
               Qt::Alignment align)
{
    const Lines laid = layoutLines(text, font, box.width(), std::max(1, lines));
    p.setFont(font);
    p.setPen(color);
    qreal y = box.top();
    for (const QString &line : laid.lines) {
        p.drawText(QRectF(box.left(), y, box.width(), laid.lineHeight), int(align | Qt::AlignVCenter), line);
        y += laid.lineHeight;
    }
    // Returns the height used, so the caller can place the next item below: two lines of 18 give
    // 36.
    return y - box.top();
}

qreal textHeight(const QString &text, const QFont &font, qreal width, int lines)
{
    return layoutLines(text, font, width, std::max(1, lines)).lines.size() * QFontMetricsF(font).height();
}

} // namespace BubblePaint

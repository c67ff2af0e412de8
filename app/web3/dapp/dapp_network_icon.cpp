#include "app/web3/dapp/dapp_network_icon.h"

#include "app/ui/app_image_cache.h"
#include "app/web3/dapp/dapp_icon_format.h"
#include "app/web3/dapp/dapp_icon_loader.h"

#include "platform/log.h"
#include "platform/window_context.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace {

void logIcon(const QString &text)
{
    qv::log::debugLine(qv::log::web3(), u"", text);
}

} // namespace

DappNetworkIcon::DappNetworkIcon(QString url, int width, int height, QWidget *parent)
    : QWidget(parent), m_url(url.trimmed()), m_size(width, height)
{
    resize(m_size);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(m_size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

DappNetworkIcon::~DappNetworkIcon() = default;

void DappNetworkIcon::setPlaceholder(Painter painter)
{
    m_placeholder = std::move(painter);
    update();
}

void DappNetworkIcon::setFallback(Painter painter)
{
    m_fallback = std::move(painter);
    update();
}

void DappNetworkIcon::setHeaders(Headers headers)
{
    m_headers = std::move(headers);
}

void DappNetworkIcon::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void DappNetworkIcon::setImageCache(AppImageCache *cache)
{
    m_cache = cache;
}

void DappNetworkIcon::setLoader(DappIconLoader *loader)
{
    m_loader = loader;
}

void DappNetworkIcon::setUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed == m_url && m_started)
        return;
    m_url = trimmed;
    m_forced = false;
    if (m_started || isVisible())
        prepare();
}

void DappNetworkIcon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started)
        prepare();
}

void DappNetworkIcon::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    update();
    emit stateChanged(state);
}

void DappNetworkIcon::prepare()
{
    m_started = true;
    ++m_generation;
    m_image = QImage();
    m_svg.reset();
    m_ownFetch = false;
    if (m_url.isEmpty()) {
        setState(State::Failed);
        return;
    }
    if (m_forced || DappIconFormat::isSvgUrl(m_url) || DappIconFormat::isWebpUrl(m_url))
        startOwnFetch();
    else
        startPlain();
}

void DappNetworkIcon::startPlain()
{
    setState(State::Loading);
    AppImageCache &cache = m_cache ? *m_cache : AppImageCache::manager();
    QVariantMap headers;
    for (const auto &[name, value] : m_headers)
        headers.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    const int generation = m_generation;
    const QString url = m_url;
    cache.fetchImage(url, headers, this, [this, generation, url](QImage image) {
        if (generation != m_generation)
            return;
        if (!image.isNull()) {
            m_image = std::move(image);
            setState(State::Loaded);
            return;
        }
        logIcon(QStringLiteral("dapp icon png fail url=") + url + QStringLiteral(" err=no image"));
        // The placeholder stays; the own fetch runs once for this URL.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation != m_generation || m_forced)
                return;
            m_forced = true;
            prepare();
        });
    });
}

void DappNetworkIcon::startOwnFetch()
{
    m_ownFetch = true;
    setState(State::Loading);
    DappIconLoader *loader = m_loader ? m_loader.data() : &DappIconLoader::instance(WindowContext::of(this));
    const int generation = m_generation;
    const QString url = m_url;
    QPointer<DappNetworkIcon> self(this);
    auto run = [](QPointer<DappNetworkIcon> self, QPointer<DappIconLoader> loader, QString url, Headers headers,
                  int generation) -> QCoro::Task<void> {
        if (!loader)
            co_return;
        const DappIconLoader::Loaded loaded = co_await loader->load(url, headers);
        if (!self || generation != self->m_generation)
            co_return;
        if (!loaded.icon) {
            logIcon(QStringLiteral("dapp icon fail url=") + url + QStringLiteral(" err=") + loaded.error);
            self->setState(State::Failed);
            co_return;
        }
        self->showBytes(loaded.icon->bytes, loaded.icon->kind == DappIconKind::svg);
    };
    QCoro::connect(run(self, loader, url, m_headers, generation), this, [] {});
}

void DappNetworkIcon::showBytes(const QByteArray &bytes, bool svg)
{
    if (svg) {
        auto renderer = std::make_unique<QSvgRenderer>(bytes);
        if (renderer->isValid()) {
            m_svg = std::move(renderer);
            setState(State::Loaded);
            return;
        }
    } else {
        QImage image = QImage::fromData(bytes);
        if (!image.isNull()) {
            m_image = std::move(image);
            setState(State::Loaded);
            return;
        }
    }
    logIcon(QStringLiteral("dapp icon memory fail url=") + m_url + QStringLiteral(" err=cannot decode"));
    setState(State::Failed);
}

void DappNetworkIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        p.setClipPath(clip);
    }
    const Painter &placeholder = m_placeholder ? m_placeholder : m_fallback;
    const Painter &fallback = m_fallback ? m_fallback : m_placeholder;
    if (m_state == State::Loaded && m_svg) {
        m_svg->render(&p, box);
        return;
    }
    if (m_state == State::Loaded && !m_image.isNull()) {
        // Cover: fill the box, crop the overflow around the centre.
        const QSizeF src = m_image.size();
        const qreal scale = std::max(box.width() / src.width(), box.height() / src.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        const QRectF source((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2, shown.width(),
                            shown.height());
        p.drawImage(box, m_image, source);
        return;
    }
    if (m_state == State::Failed || m_state == State::Empty) {
        if (fallback)
            fallback(p, box);
    } else if (placeholder) {
        placeholder(p, box);
    }
}

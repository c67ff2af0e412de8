/*
 * Shows one picture over the whole window and lets the user zoom and drag it. show() refuses an
 * empty file name, otherwise builds the page and opens it; the constructor starts load(), which
 * fetches and decodes in the background and repaints at the end. squareRect() gives the resting
 * place, and m_transform, changed by wheel and drags, maps it to the screen for both painting and
 * the press test.
 */
#include "app/chat/pages/avatar_preview_page.h"

#include "app/chat/chat_media_files.h"
#include "app/chat/pages/pages_style.h"
#include "app/media/media_url_helper.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/theme_look.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinScale = 0.4;
constexpr double kMaxScale = 6.0;
}

// m_url reads the member m_uid, not the parameter, which has been moved from by then; this needs
// m_uid declared before m_url.
AvatarPreviewPage::AvatarPreviewPage(QString uid, QString title, QString token, QString fileName,
                                     ChatImageSource &images, QWidget *parent)
    : FullWindowPage(parent)
    , m_uid(std::move(uid))
    , m_title(std::move(title))
    , m_token(std::move(token))
    , m_url(pictureUrl(m_uid, fileName))
{
    setObjectName(QStringLiteral("avatar-preview"));
    auto *close = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("media.close")); }, this);
    close->setObjectName(QStringLiteral("avatar-preview-close"));
    close->setIcon(0xe16a, ChatStyle::Pages::kCloseIcon);
    close->setForeground(&ChatStyle::Pages::white);
    close->setTextSize(ChatStyle::Pages::kCloseText);
    connect(close, &AppButton::clicked, this, &FullWindowPage::closePage);
    m_close = close;
    load(images);
}

int AvatarPreviewPage::squareSide(const QSize &page)
{
    // A 1000 by 700 page gives 546 and a 2000 by 1200 page gives 936, cut to 720; the lower limit
    // can exceed a tiny page, since 300 by 150 gives 160.
    const double side = 0.78 * std::min(page.width(), page.height());
    return int(std::clamp(side, 160.0, 720.0));
}

QString AvatarPreviewPage::pictureUrl(const QString &uid, const QString &fileName)
{
    return MediaUrlHelper::avatarUrl(uid, fileName);
}

AvatarPreviewPage *AvatarPreviewPage::show(QWidget *context, const QString &token, const QString &fileName,
                                           const QString &title, const QString &uid, ChatImageSource &images)
{
    if (fileName.isEmpty()) {
        showChatToast(context, AppStrings::s(QStringLiteral("avatar.notSet")));
        return nullptr;
    }
    auto *page = new AvatarPreviewPage(uid, title, token, fileName, images);
    page->openOver(context);
    return page;
}

QCoro::Task<> AvatarPreviewPage::load(ChatImageSource &images)
{
    // The page can be deleted while either await is pending, so guard is tested after both before
    // a member is touched.
    QPointer<AvatarPreviewPage> guard(this);
    // The header only with a token.
    const MediaHeaders headers = ChatMediaFiles::authorizationHeaders(m_token);
    QCoro::Task<MediaFileResult> fetching = images.singleFile(m_url, headers);
    const MediaFileResult file = co_await fetching;
    if (!guard || !file.ok())
        co_return;
    const QString path = file.path;
    QFuture<QImage> decoding = QtConcurrent::run([path]() { return QImage(path); });
    const QImage image = co_await decoding;
    if (!guard)
        co_return;
    // A file that does not decode gives a null image: the placeholder stays, yet pictureLoaded()
    // is still emitted. A failed fetch returns earlier and emits nothing.
    m_image = image;
    update();
    emit pictureLoaded();
}

QRectF AvatarPreviewPage::squareRect() const
{
    const int s = squareSide(size());
    return QRectF((width() - s) / 2.0, (height() - s) / 2.0, s, s);
}

void AvatarPreviewPage::resizeEvent(QResizeEvent *event)
{
    FullWindowPage::resizeEvent(event);
    m_close->adjustSize();
    m_close->move((width() - m_close->width()) / 2, height() - 28 - m_close->height());
}

void AvatarPreviewPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(ChatStyle::Pages::stage()));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square = squareRect();
    if (!m_image.isNull()) {
        // The zoom is confined to the picture; the title below is drawn in plain page coordinates.
        p.save();
        p.setTransform(m_transform);
        const QSizeF fitted = QSizeF(m_image.size()).scaled(square.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(square.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), m_image);
        p.restore();
    } else {
        AppIcons::paintNamed(p, QRectF(square.center() - QPointF(24, 24), QSizeF(48, 48)),
                             QStringLiteral("account_circle"),
                             QColor::fromRgba(ChatStyle::Pages::whiteRule()));
    }
    if (!m_title.isEmpty()) {
        p.setFont(ChatStyle::Pages::kPreviewTitle.font());
        p.setPen(ChatStyle::Pages::kPreviewTitle.ink());
        p.drawText(QRectF(0, 20, width(), 24), Qt::AlignHCenter | Qt::AlignTop, m_title);
    }
}

void AvatarPreviewPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
        closePage();
        return;
    }
    FullWindowPage::keyPressEvent(event);
}

void AvatarPreviewPage::wheelEvent(QWheelEvent *event)
{
    const double current = std::hypot(m_transform.m11(), m_transform.m12());
    const double target = std::clamp(current * std::exp(0.002 * event->angleDelta().y()), kMinScale, kMaxScale);
    // Dividing the clamped target by the current scale shortens the last step: at 5.5 a wheel
    // delta of 120 asks for about 7, gets 6, and r is about 1.09.
    const double r = target / current;
    const QPointF f = event->position();
    // Moving the pointer's position to the origin, scaling and moving back keeps the picture point
    // under the pointer in place; factors on the right apply after the existing transform.
    m_transform = m_transform * QTransform::fromTranslate(-f.x(), -f.y()) * QTransform::fromScale(r, r)
                  * QTransform::fromTranslate(f.x(), f.y());
    update();
}

void AvatarPreviewPage::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    // The test uses the whole square, so empty bands beside a non-square picture count as inside
    // and start a drag.
    const QRectF shown = m_transform.mapRect(squareRect());
    if (shown.contains(event->position()))
        m_dragFrom = event->position();
    else
        m_pressOutside = true;
}

void AvatarPreviewPage::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return;
    // The step is measured from the previous event and appended after the zoom, so the picture
    // follows the pointer pixel for pixel at any scale.
    const QPointF d = event->position() - *m_dragFrom;
    m_dragFrom = event->position();
    m_transform = m_transform * QTransform::fromTranslate(d.x(), d.y());
    update();
}

void AvatarPreviewPage::mouseReleaseEvent(QMouseEvent *)
{
    m_dragFrom.reset();
    if (m_pressOutside)
        closePage();
    m_pressOutside = false;
}

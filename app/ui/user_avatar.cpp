/*
 * Shows either a CachedNetImage child, when the info yields a URL, or a fallback painted by the
 * widget itself. The lookup waits for the first show and runs in resolve(), with m_resolved
 * recording that it happened; setInfo() clears that flag, and refreshUrl() repeats the lookup only
 * when the URL differs. Both ways of showing share paintFallback(), which the child calls back
 * through its fallback painter while it has no picture to draw.
 */
#include "app/ui/user_avatar.h"

#include "app/media/media_url_helper.h"
#include "app/ui/app_icons.h"
#include "platform/window_context.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace {
constexpr uint kGroupIcon = 0xE2EB;
constexpr uint kPersonIcon = 0xE491;
} // namespace

UserAvatar::UserAvatar(UserAvatarInfo info, QWidget *parent)
    : QWidget(parent)
    , m_info(std::move(info))
{
    setFixedSize(m_info.size, m_info.size);
}

QString UserAvatar::initialOf(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    // The boundary ends the first grapheme, so a letter with a combining accent stays whole; when
    // none is found (-1) one code unit is taken. "anna" gives "A".
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

QString UserAvatar::urlFor(const UserAvatarInfo &info, const AvatarDirectory *directory)
{
    if (info.isGroup) {
        const QString gid = info.groupId.isEmpty() ? info.id : info.groupId;
        // For a group the file name only decides whether there is a picture; it isn't passed on to
        // the URL helper.
        if (gid.isEmpty() || info.groupAvatarFileName.isEmpty())
            return {};
        return MediaUrlHelper::groupAvatarUrl(gid, directory ? directory->signedInUid() : QString());
    }
    if (info.id.isEmpty())
        return {};
    // A value given in the info wins over the directory even when it is an empty string, since
    // only nullopt starts the lookup.
    std::optional<QString> bust = info.avatarFileName;
    if (!bust && directory)
        bust = directory->avatarFileName(info.id);
    return MediaUrlHelper::avatarUrl(info.id, bust);
}

QVariantMap UserAvatar::headersFor(const UserAvatarInfo &info)
{
    if (info.authToken.isEmpty())
        return {};
    return {{QStringLiteral("Authorization"), info.authToken}};
}

void UserAvatar::setInfo(UserAvatarInfo info)
{
    m_info = std::move(info);
    setFixedSize(m_info.size, m_info.size);
    m_resolved = false;
    if (isVisible())
        resolve();
    update();
}

void UserAvatar::refreshUrl()
{
    // Not looked up yet, so the next show reads the directory anyway.
    if (!m_resolved)
        return;
    const WindowContext *window = WindowContext::of(this);
    if (urlFor(m_info, window ? window->find<AvatarDirectory>() : nullptr) == m_url)
        return;
    resolve();
    update();
}

void UserAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_resolved)
        resolve();
}

void UserAvatar::resolve()
{
    // Set before the return for an empty URL as well, so an avatar without a picture isn't looked
    // up again at each show.
    m_resolved = true;
    const WindowContext *window = WindowContext::of(this);
    m_url = urlFor(m_info, window ? window->find<AvatarDirectory>() : nullptr);
    if (m_url.isEmpty()) {
        delete m_image;
        m_image = nullptr;
        update();
        return;
    }
    if (!m_image) {
        m_image = new CachedNetImage({}, m_info.size, m_info.size, ImageFit::Cover, {}, radius(), this);
        m_image->setFallbackPainter([this](QPainter &p, const QRectF &box, CachedNetImage::State) {
            paintFallback(p, box, true);
        });
    }
    if (m_cache)
        m_image->setCache(m_cache);
    m_image->setUrl(m_url, headersFor(m_info));
    // A child created after its parent became visible stays hidden until it is shown explicitly.
    m_image->show();
}

void UserAvatar::paintFallback(QPainter &p, const QRectF &box, bool withImage) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, radius(), radius());
    p.setClipPath(clip);
    p.fillRect(box, QColor::fromRgba(AppTheme::placeholderBlue()));
    const QColor ink = QColor::fromRgba(AppTheme::isDark() ? 0xFF0A84FF : 0xFF007AFF);
    // Without a URL a user shows the person icon; while a picture loads (or
    // after it failed) the initial.
    const bool icon = m_info.isGroup || !withImage;
    if (icon) {
        // In a 40 px avatar the icon is 18 px wide and starts 11 px from each edge.
        const qreal side = box.width() * 0.45;
        AppIcons::paint(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                        m_info.isGroup ? kGroupIcon : kPersonIcon, ink);
    } else {
        QFont font = ThemeLook::font(box.width() * 0.38, 600);
        // For 40 px this is 15.2, rounded to 15; the lower bound keeps the pixel size valid for a
        // tiny box.
        font.setPixelSize(std::max(1, qRound(box.width() * 0.38))); // sized to the avatar, not the text scale
        p.setFont(font);
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, initialOf(m_info.name));
    }
    p.restore();
}

void UserAvatar::paintEvent(QPaintEvent *)
{
    if (m_image)
        return; // the picture (or its fallback) covers the avatar
    QPainter p(this);
    paintFallback(p, rect(), false);
}

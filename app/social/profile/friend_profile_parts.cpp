/*
 * Supplies the small clickable pieces of the friend profile views, built on AppTapArea. The outer
 * area takes the click, while the pictures laid in it let the mouse through.
 */
#include "app/social/profile/friend_profile_parts.h"

#include "app/social/profile/profile_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"

#include <QMouseEvent>
#include <QPainter>

// The handler decides the mode. Without one, mouse events pass to whatever lies below, so a
// chevron in a clickable row does not swallow the row's click, and Tab skips the icon.
ProfileIcon::ProfileIcon(QString name, int size, std::function<void()> onClick, qreal idleOpacity, QWidget *parent)
    : AppTapArea(parent), m_name(std::move(name)), m_idle(idleOpacity)
{
    setFixedSize(size, size);
    if (onClick) {
        connect(this, &QAbstractButton::clicked, this, std::move(onClick));
    } else {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }
}

void ProfileIcon::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    // Switches at half the hover level instead of blending: an idle opacity of 0.45 stays until
    // the level passes 0.5, then becomes 1.
    p.setOpacity(hoverLevel() > 0.5 ? 1.0 : m_idle);
    AppIcons::paintNamed(p, QRectF(rect()), m_name, ThemeLook::color(&AppTheme::textSecondary));
}

AppTapArea *friendClickArea(std::function<void()> onClick)
{
    AppTapArea *area = AppTapArea::holder(std::move(onClick), nullptr);
    area->letChildrenClickThrough();
    return area;
}

namespace {

// The live dot: 14 px green with a 2 px ring in the panel colour.
class LiveDot : public QWidget
{
public:
    explicit LiveDot(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(ProfileStyle::kLiveDot, ProfileStyle::kLiveDot);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeLook::color(&AppTheme::surface), 2));
        p.setBrush(QColor::fromRgba(0xFF07C160));
        // A 2 px pen is centred on its path, so half of it falls outside. Insetting by 1 keeps the
        // ring within the widget: at 14 px the path is 12 wide and the ring ends at 14.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

} // namespace

QWidget *friendAvatar(const QString &uid, const QString &name, const std::optional<QString> &avatarFileName,
                      const QString &token, int size, bool live, std::function<void()> onClick)
{
    AppTapArea *box = friendClickArea(std::move(onClick));
    box->setObjectName(QStringLiteral("friend-profile-avatar"));
    box->setFixedSize(size, size);
    UserAvatarInfo info;
    info.id = uid;
    info.name = name;
    info.size = size;
    info.circle = true;
    info.avatarFileName = avatarFileName;
    info.authToken = token;
    auto *avatar = new UserAvatar(info, box);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->setGeometry(0, 0, size, size);
    if (live) {
        auto *dot = new LiveDot(box);
        dot->setObjectName(QStringLiteral("friend-profile-live"));
        // Placed after the avatar, so it is stacked above it. At size 64 the dot starts at 48 and
        // ends at 62, 2 px from the right and bottom edges.
        dot->move(size - 14 - 2, size - 14 - 2);
    }
    return box;
}

/*
 * Paints and wires the two clickable parts of the own-profile panel: the avatar with its round
 * badge, and a row for one setting choice. Both pass a click to a callback given at construction
 * and hold only display state, which the owner pushes in through setBusy, setInfo or setSelected.
 * For the avatar, that busy state swaps the badge's camera for a spinner and also blocks the
 * callback.
 */
#include "app/social/profile/my_profile_widgets.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/profile/profile_style.h"
#include "app/social/profile/profile_widgets.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_spinner.h"
#include "app/ui/profile_chrome_widgets.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int kAvatar = ProfileStyle::Mine::kAvatar;
constexpr int kBadge = ProfileStyle::Mine::kAvatarBadge;

// The round badge, a white camera unless the spinner shows.
class BadgeDot : public QWidget
{
public:
    explicit BadgeDot(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kBadge, kBadge);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool busy = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int ring = ProfileStyle::Mine::kBadgeRing;
        // Qt centres a pen on the outline, so the ellipse is inset by half the ring: with a ring
        // of 2, by 1 px per side, which keeps the whole stroke inside the 24 px widget.
        p.setPen(QPen(ThemeLook::color(&AppTheme::surface), ring));
        p.setBrush(QColor::fromRgba(ProfileStyle::Mine::kBadgeGreen));
        p.drawEllipse(QRectF(rect()).adjusted(ring / 2.0, ring / 2.0, -ring / 2.0, -ring / 2.0));
        const int icon = ProfileStyle::Mine::kBadgeIcon;
        if (!busy)
            AppIcons::paintNamed(p, QRectF((kBadge - icon) / 2.0, (kBadge - icon) / 2.0, icon, icon),
                                 QStringLiteral("photo_camera"), Qt::white);
    }
};

} // namespace

AvatarBadge::AvatarBadge(UserAvatarInfo info, std::function<void()> onClick, QWidget *parent)
    : AppTapArea(parent), m_onClick(std::move(onClick))
{
    setObjectName(QStringLiteral("my-profile-avatar"));
    setFixedSize(kAvatar, kAvatar);
    // The busy check runs at click time, so a click during an upload is dropped, not queued.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_busy && m_onClick)
            m_onClick();
    });
    info.size = kAvatar;
    info.circle = true;
    m_avatar = new UserAvatar(info, this);
    // Picture and badge let the mouse through, so a press anywhere on them reaches this tap area
    // and counts as its click.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avatar->setGeometry(0, 0, kAvatar, kAvatar);
    auto *dot = new BadgeDot(this);
    // Bottom-right corner: 88 - 24 puts the dot at (64, 64). Created after the picture, it stacks
    // above it.
    dot->move(kAvatar - kBadge, kAvatar - kBadge);
    m_dot = dot;
    const int spinner = ProfileStyle::Mine::kBadgeSpinner;
    m_spinner = new AppSpinner(spinner, ProfileStyle::Mine::kBadgeSpinnerStroke, fixedColor(0xFFFFFFFF), dot);
    m_spinner->move((kBadge - spinner) / 2, (kBadge - spinner) / 2);
    // An explicit hide keeps the spinner hidden when its parent is shown; setBusy reveals it.
    m_spinner->hide();
    ThemeLook::follow(this, [this] { update(); });
}

void AvatarBadge::setInfo(UserAvatarInfo info)
{
    info.size = kAvatar;
    info.circle = true;
    // Size and circle are forced above, so these four fields decide whether the picture is handed
    // new data; a repeat with the same four leaves it alone.
    if (info.id == m_avatar->info().id && info.name == m_avatar->info().name
        && info.avatarFileName == m_avatar->info().avatarFileName && info.authToken == m_avatar->info().authToken)
        return;
    m_avatar->setInfo(std::move(info));
}

void AvatarBadge::setBusy(bool busy)
{
    m_busy = busy;
    // The cast relies on the constructor having stored a BadgeDot here.
    static_cast<BadgeDot *>(m_dot)->busy = busy;
    m_dot->update();
    m_spinner->setVisible(busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

// --- SettingsOptionRow -----------------------------------------------------------------

SettingsOptionRow::SettingsOptionRow(QString key, std::function<void()> onClick, QWidget *parent)
    : AppTapArea(parent), m_key(std::move(key))
{
    Style style;
    style.hoverFill = &AppTheme::listRowHover;
    style.fadeMs = 120;
    setTapStyle(style);
    setObjectName(QStringLiteral("setting-") + m_key);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A click only reports; the tick moves when the owner calls setSelected.
    connect(this, &QAbstractButton::clicked, this, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
}

void SettingsOptionRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize SettingsOptionRow::sizeHint() const
{
    const QFontMetricsF metrics(ProfileStyle::Mine::kOption.font());
    // At least 18 px, the tick's height, plus 10 px above and below: a 17 px font gives 38.
    return {200, int(std::ceil(std::max<qreal>(metrics.height(), 18))) + 20};
}

void SettingsOptionRow::paintContent(QPainter &p)
{
    // Selected rows give up 26 px for the 18 px tick and an 8 px gap. At width 200 the text ends
    // at 158 and the tick starts at 166.
    const QRectF text(16, 0, width() - 32 - (m_selected ? 26 : 0), height());
    p.setFont(ProfileStyle::Mine::kOption.font());
    p.setPen(ProfileStyle::Mine::kOption.ink());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(AppStrings::s(m_key), Qt::ElideRight, text.width()));
    if (m_selected)
        AppIcons::paintNamed(p, QRectF(width() - 16 - 18, (height() - 18) / 2.0, 18, 18), QStringLiteral("check"),
                             QColor::fromRgba(0xFF34C759));
}

/*
 * Shows a group's members as a grid of avatar cells, followed by the invite and remove-mode cells
 * and, when more members exist than are shown, a button to load them. The constructor builds the
 * child widgets from one input snapshot, and clicks leave through the callbacks. There is no Qt
 * layout inside: heightForWidth computes the height for a width, and place, run on each resize,
 * sets the geometry. Both take the columns from GroupRules::gridLayout and repeat the same margins
 * and cell heights, so a change to one must be made in the other or the content is cut off or
 * leaves a gap.
 */
#include "app/social/groups/group_members_block.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/groups/groups_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace {

constexpr int kGap = GroupsStyle::Panel::kMembersGap;
constexpr int kNameGap = GroupsStyle::Panel::kMemberNameGap;
constexpr int kNameHeight = GroupsStyle::Panel::kMemberNameHeight;
constexpr int kBadgeHeight = GroupsStyle::Panel::kMemberRoleHeight;
constexpr int kSidePadding = GroupsStyle::Panel::kMembersPadding;
constexpr QRgb kDanger = GroupsStyle::Panel::kRemoveRed;

// A line under a member's avatar (elided): the name, or the role in its size.
void paintLabel(QPainter &p, const QRectF &box, const QString &text, const QColor &color,
                qreal size = GroupsStyle::Panel::kMemberName)
{
    // The font has to be set before the text is elided, because fontMetrics measures with the
    // painter's current font.
    p.setFont(ThemeLook::font(size));
    p.setPen(color);
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, int(box.width()));
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, shown);
}

// The red minus badge at a removable cell's top-right corner, above the avatar.
class RemoveBadge : public QWidget
{
public:
    explicit RemoveBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(GroupsStyle::Panel::kRemoveBadge, GroupsStyle::Panel::kRemoveBadge);
        // Clicks pass through the badge to the cell below, which owns the removal handler.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("group-member-remove-badge"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kDanger));
        // The disc spans 1 to 17 both ways, so its centre is (9, 9). The bar below spans 5 to 13
        // across and 8 to 10 down, which puts it on the same centre.
        p.drawEllipse(QRectF(1, 1, 16, 16));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(5, 8, 8, 2), 1, 1);
    }
};

// The member's role under the name: "Owner" in green, "Admin" in the accent.
class RoleBadge : public QWidget
{
public:
    // Keeps the text key and the colour function rather than their results. Both are looked up at
    // each paint, so a repaint picks up a changed language or theme.
    RoleBadge(const QString &key, QRgb (*color)(), QWidget *parent) : QWidget(parent), m_key(key), m_color(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("group-member-role"));
        setAccessibleName(AppStrings::s(m_key));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintLabel(p, QRectF(rect()), AppStrings::s(m_key), QColor::fromRgba(m_color()), GroupsStyle::Panel::kMemberRole);
    }

private:
    QString m_key;
    QRgb (*m_color)();
};

// One member: the avatar and the badges are child widgets, while the name is painted by the cell
// itself. The role and remove badges exist only where they apply, so their pointers may be null.
// layoutAvatar must run after each change of the cell's size, as it positions the children and
// stores the avatar size that the name's position depends on.
class MemberCell : public AppTapArea
{
public:
    MemberCell(const GroupMemberInfo &member, QString name, bool isOwner, bool removable, const QString &token,
               std::function<void()> onClick, QWidget *parent)
        : AppTapArea(parent), m_name(std::move(name)), m_removable(removable), m_onClick(std::move(onClick))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The owner is tested first, so an owner who is also flagged as admin gets just the owner
        // badge.
        if (isOwner)
            m_role = new RoleBadge(QStringLiteral("group.ownerBadge"), &AppTheme::accentGreen, this);
        else if (member.isAdmin)
            m_role = new RoleBadge(QStringLiteral("group.adminBadge"), &AppTheme::accent, this);
        setObjectName(QStringLiteral("group-member-") + member.userUid);
        setAccessibleName(m_name);
        UserAvatarInfo info;
        info.id = member.userUid;
        info.name = m_name;
        info.avatarFileName = member.userAvatarFileName;
        info.authToken = token;
        info.size = GroupsStyle::Panel::kMemberAvatar;
        m_avatar = new UserAvatar(info, this);
        if (m_removable) {
            m_badge = new RemoveBadge(this);
            // The click is connected for removable cells alone; for other cells the callback is
            // stored but never runs.
            connect(this, &QAbstractButton::clicked, this, [this] {
                if (m_onClick)
                    m_onClick();
            });
        } else {
            // Only a member who can be removed takes a click.
            setFocusPolicy(Qt::NoFocus);
            setCursor(Qt::ArrowCursor);
        }
        setToolTip(QStringLiteral("<qt>") + m_name.toHtmlEscaped() + QStringLiteral("</qt>")); // a nickname, never markup
    }
    bool removable() const { return m_removable; }
    void setAvatarSize(int size)
    {
        UserAvatarInfo info = m_avatar->info();
        // The avatar gets new info only when the size differs, so a resize that keeps the avatar
        // size doesn't set it again.
        if (info.size != size) {
            info.size = size;
            m_avatar->setInfo(info);
        }
        m_avatar->setFixedSize(size, size);
    }
    void layoutAvatar(int size)
    {
        setAvatarSize(size);
        m_avatar->move((width() - size) / 2, 0);
        m_avatarSize = size;
        // The role goes below the name line. The grid reserves this height in each cell, with or
        // without a role, so rows stay equally high.
        if (m_role)
            m_role->setGeometry(0, size + kNameGap + kNameHeight, width(), kBadgeHeight);
        if (m_badge) {
            // The badge overlaps the avatar's right edge but starts at least 18 px before the
            // cell's edge. With a 40 px avatar, a 60 px cell gives min(42, 38) = 38, and a 44 px
            // cell gives min(26, 30) = 26.
            m_badge->move(std::min(width() - 18, (width() + size) / 2 - 12), 0);
            m_badge->raise();
        }
    }

protected:
    void paintContent(QPainter &p) override
    {
        const qreal top = m_avatarSize + kNameGap;
        paintLabel(p, QRectF(0, top, width(), kNameHeight), m_name, ThemeLook::color(&AppTheme::textPrimary));
    }

private:
    QString m_name;
    bool m_removable;
    QWidget *m_role = nullptr;
    std::function<void()> m_onClick;
    UserAvatar *m_avatar;
    QWidget *m_badge = nullptr;
    // Used until the first layoutAvatar call replaces it.
    int m_avatarSize = 40;
};

// "Invite", "Remove member" / "Done": a 22 px icon in a bordered box of the
// avatar size (radius 6), the label below, a tooltip.
class GridActionCell : public AppTapArea
{
public:
    // The label also serves as the tooltip, so a label elided in a narrow cell can still be read
    // in full.
    GridActionCell(QString icon, QString label, QString name, std::function<void()> onClick, QWidget *parent)
        : AppTapArea(parent), m_icon(std::move(icon)), m_label(std::move(label)), m_onClick(std::move(onClick))
    {
        setObjectName(name);
        setToolTip(m_label);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_onClick)
                m_onClick();
        });
    }
    void setAvatarSize(int size)
    {
        m_avatarSize = size;
        // The box and the label are painted, not child widgets, so a new size shows only after a
        // repaint.
        update();
    }
    QString label() const { return m_label; }

protected:
    void paintContent(QPainter &p) override
    {
        // The half pixel centres the 1 px line on whole pixels, and the size is one less so that
        // the outline stays within the avatar's box. For a 60 px cell and a 40 px avatar it runs
        // from 10.5 to 49.5 and covers pixels 10 to 49.
        const QRectF box((width() - m_avatarSize) / 2.0 + 0.5, 0.5, m_avatarSize - 1, m_avatarSize - 1);
        p.setPen(QPen(ThemeLook::color(&AppTheme::cardBorder), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 6, 6);
        const QRectF icon(box.center().x() - 11, box.center().y() - 11, 22, 22);
        AppIcons::paintNamed(p, icon, m_icon, ThemeLook::color(&AppTheme::textSecondary));
        paintLabel(p, QRectF(0, m_avatarSize + kNameGap, width(), kNameHeight), m_label,
                   ThemeLook::color(&AppTheme::textSecondary));
    }

private:
    QString m_icon;
    QString m_label;
    std::function<void()> m_onClick;
    int m_avatarSize = 40;
};

// A small spinning-free progress mark: three dots (no animation needed here).
class ProgressMark : public QWidget
{
public:
    explicit ProgressMark(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("group-members-loading"));
        setFixedHeight(GroupsStyle::Panel::kMembersLoading);
        AppSpinner::addCentred(this, GroupsStyle::Panel::kMembersSpinner, 2, &AppTheme::textSecondary);
    }
};

} // namespace

// Takes a snapshot: edit mode, roles, names and counts are read here once, and the cells don't
// follow later changes. Showing a new state takes a new block.
GroupMembersBlock::GroupMembersBlock(Input input, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_input(std::move(input)), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("group-members"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a surrounding layout ask heightForWidth, since the number of rows depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_input.loadingMembers) {
        m_status = new ProgressMark(this);
        // While the first members load, the block holds just the progress mark. With no cells,
        // gridHeight returns 0.
        return;
    }
    // An empty list gets a label but no early return, so the invite cell still follows.
    if (m_input.members.isEmpty()) {
        auto *label = AppLabel::key(QStringLiteral("group.noMembers"), GroupsStyle::Panel::kNoMembers, this);
        label->setObjectName(QStringLiteral("group-members-empty"));
        label->setAlignment(Qt::AlignCenter);
        m_status = label;
    }
    for (const GroupMemberInfo &m : m_input.members) {
        const bool removable =
            GroupRules::isRemovable(m, m_input.editMode, m_input.roles, m_input.myUid, m_input.ownerUid);
        auto remove = m_callbacks.remove;
        // The owner id must be non-empty to match; otherwise, before the details arrive, a member
        // with an empty id would be marked as owner. A name missing from the names map falls back
        // to displayName.
        auto *cell = new MemberCell(m, m_input.names.value(m.userUid, GroupRules::displayName(m)),
                                    m.userUid == m_input.ownerUid && !m_input.ownerUid.isEmpty(), removable,
                                    m_input.token, [remove, m] {
                                        if (remove)
                                            remove(m);
                                    }, this);
        m_memberCells.append(cell);
    }
    if (!m_input.members.isEmpty() || !m_input.loadingMembers) {
        // Inviting is offered whatever the role; the cell after it, which switches the remove
        // mode, is for managers.
        m_actionCells.append(new GridActionCell(QStringLiteral("person_add"), AppStrings::s(QStringLiteral("group.invite")),
                                                QStringLiteral("group-invite"), m_callbacks.invite, this));
        if (m_input.roles.manager)
            m_actionCells.append(new GridActionCell(
                m_input.editMode ? QStringLiteral("check") : QStringLiteral("remove"),
                AppStrings::s(m_input.editMode ? QStringLiteral("common.done") : QStringLiteral("group.removeMember")),
                QStringLiteral("group-remove-mode"), m_callbacks.toggleEditMode, this));
    }
    const int shown = int(m_input.members.size());
    // A total of 0 shows no button. With 50 members listed out of 120 it appears, and at 120 it is
    // gone.
    if (m_input.total > 0 && shown < m_input.total) {
        const bool busy = m_input.loadingMore;
        const int total = m_input.total;
        m_more = new AppButton(AppButton::Kind::Text, [busy, shown, total] {
            return busy ? AppStrings::s(QStringLiteral("group.loading"))
                        : AppStrings::f(QStringLiteral("group.moreMembers"),
                                        {{QStringLiteral("shown"), QString::number(shown)},
                                         {QStringLiteral("total"), QString::number(total)}});
        }, this);
        m_more->setObjectName(QStringLiteral("group-more-members"));
        // Disabled while a page loads, so a second click can't ask for the next page again.
        m_more->setEnabled(!busy);
        auto loadMore = m_callbacks.loadMore;
        connect(m_more, &AppButton::clicked, this, [loadMore] {
            if (loadMore)
                loadMore();
        });
    }
}

int GroupMembersBlock::gridHeight(int width) const
{
    const int cells = int(m_memberCells.size() + m_actionCells.size());
    // Without this, zero cells would give zero rows and a height of minus one gap.
    if (cells == 0)
        return 0;
    const GroupRules::GridLayout g = GroupRules::gridLayout(width - 2 * kSidePadding);
    // Division rounded up: 11 cells in 5 columns give (11 + 4) / 5 = 3 rows, the last holding one
    // cell.
    const int rows = (cells + g.columns - 1) / g.columns;
    const int cellHeight = int(std::ceil(g.avatarSize)) + kNameGap + kNameHeight + kBadgeHeight;
    return rows * cellHeight + (rows - 1) * kGap;
}

int GroupMembersBlock::heightForWidth(int width) const
{
    // Mirrors place: 8 px on top, the status and 8 px if there is one, the grid, 8 px and the
    // button if there is one, then 8 px at the bottom.
    int h = 8;
    if (m_status)
        h += m_status->sizeHint().height() + 8;
    h += gridHeight(width);
    if (m_more)
        h += 8 + m_more->sizeHint().height();
    return h + 8;
}

QSize GroupMembersBlock::sizeHint() const
{
    // A nominal width for callers that ignore height-for-width; the height is the one that belongs
    // to it.
    return {388, heightForWidth(388)};
}

void GroupMembersBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(event->size().width());
}

void GroupMembersBlock::place(int width)
{
    int y = 8;
    if (m_status) {
        const int h = m_status->sizeHint().height();
        m_status->setGeometry(kSidePadding, y, width - 2 * kSidePadding, h);
        y += h + 8;
    }
    const GroupRules::GridLayout g = GroupRules::gridLayout(width - 2 * kSidePadding);
    // The avatar is rounded but the row height uses the ceiling, so the avatar never exceeds its
    // share: 47.3 gives a 47 px avatar in 48 px, and 47.6 gives 48 in 48.
    const int avatar = int(std::round(g.avatarSize));
    const int cellHeight = int(std::ceil(g.avatarSize)) + kNameGap + kNameHeight + kBadgeHeight;
    QList<QWidget *> cells = m_memberCells;
    // Members come first and the actions after them in one sequence, so the actions continue the
    // last member row. The casts below rely on this order: an index under the member count is a
    // MemberCell, the others are GridActionCells.
    cells.append(m_actionCells);
    for (int i = 0; i < cells.size(); ++i) {
        const int row = i / g.columns;
        const int col = i % g.columns;
        // Each x is computed from the fractional cell width and then rounded, so rounding errors
        // don't add up across a row. The width is rounded down: a cell width of 70.6 gives a 70 px
        // box.
        const QRect box(int(std::round(kSidePadding + col * (g.cellWidth + kGap))), y + row * (cellHeight + kGap),
                        int(std::floor(g.cellWidth)), cellHeight);
        cells[i]->setGeometry(box);
        if (i < m_memberCells.size()) {
            auto *cell = static_cast<MemberCell *>(cells[i]);
            cell->layoutAvatar(avatar);
        } else {
            static_cast<GridActionCell *>(cells[i])->setAvatarSize(avatar);
        }
    }
    // Advances by the same height that heightForWidth counted, so the button lands inside the
    // space reserved for it.
    y += gridHeight(width);
    if (m_more) {
        const QSize s = m_more->sizeHint();
        m_more->setGeometry((width - s.width()) / 2, y + 8, s.width(), s.height());
    }
}

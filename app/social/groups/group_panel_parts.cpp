/*
 * Builds the surface, header, rows and buttons that a group panel is stacked from. The painted
 * pieces look up their colour in each paint, so a repaint is enough to follow a theme change. The
 * factory functions pass no parent to what they create, so the caller has to put the result in a
 * layout or own it some other way. Taps arrive as functions, and an empty one is accepted: it
 * yields a row without a chevron or a button that does nothing. Object names are set on the pieces
 * so that findChild() can reach them.
 */
#include "app/social/groups/group_panel_parts.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/groups/groups_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_label.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace GroupPanelParts {

namespace {

// Red and blue deep enough in the light theme for 4.5:1 on white (and white on the blue).
constexpr QRgb kGroupPanelPartsDangerLight = 0xFFD83B3B;
constexpr QRgb kGroupPanelPartsDangerDark = 0xFFFA5151;
constexpr QRgb kBlue = 0xFF146FED;

// The trailing arrow of infoRow(). It is painted over the whole of its fixed square, so kChevron
// alone decides its size.
class Chevron : public QWidget
{
public:
    Chevron() { setFixedSize(GroupsStyle::Panel::kChevron, GroupsStyle::Panel::kChevron); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        AppIcons::paintNamed(p, QRectF(rect()), QStringLiteral("chevron_right"),
                             ThemeLook::color(&AppTheme::textSecondary));
    }
};

class Hairline : public QWidget
{
public:
    Hairline() { setFixedHeight(GroupsStyle::Panel::kHairlineRoom); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The strip is kHairlineRoom high, but the line itself starts at y 8, is 0.5 thick and
        // stops 20 short of either side: a width of 300 gives a line of 260 starting at x 20.
        p.fillRect(QRectF(20, 8, width() - 40, 0.5), ThemeLook::color(&AppTheme::listSep));
    }
};

} // namespace

void PanelSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(ProfileChromeDialogLook::background()));
}

GroupHeader::GroupHeader(const QString &gid, const QString &name, const QString &count, bool owner,
                         const QString &token, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("group-header"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(GroupsStyle::Panel::kHeaderPadding);
    row->setSpacing(GroupsStyle::Panel::kHeaderSpacing);
    UserAvatarInfo info;
    info.id = gid;
    info.groupId = gid;
    info.name = name;
    info.isGroup = true;
    info.size = GroupsStyle::Panel::kHeaderAvatar;
    info.authToken = token;
    row->addWidget(new UserAvatar(info, this), 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(GroupsStyle::Panel::kHeaderLineSpacing);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(GroupsStyle::Panel::kNameSpacing);
    // The title and the id text are created without a parent. They become children of this header
    // when the column joins `row` at the end, because `row` is already installed on the widget.
    auto *title = new ChromeText(name, GroupsStyle::Panel::kName);
    title->setObjectName(QStringLiteral("group-header-name"));
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    nameRow->addWidget(title, 0);
    if (owner) {
        auto *badge = AppLabel::key(QStringLiteral("group.ownerBadge"), GroupsStyle::Panel::kOwnerBadge, this);
        badge->setObjectName(QStringLiteral("group-owner-badge"));
        nameRow->addWidget(badge, 0);
    }
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    // The count is text and may be no plain number, so three cases follow. "" shows the id alone
    // and is tested first, since it fails to parse as well. "12" parses and goes through
    // AppStrings::count() as a number. Something like "500+" does not parse and is filled into the
    // same string as it stands.
    bool counted = false;
    const qint64 members = count.toLongLong(&counted);
    const QString idText =
        count.isEmpty() ? AppStrings::f(QStringLiteral("group.id"), {{QStringLiteral("id"), gid}})
        : counted       ? AppStrings::count(QStringLiteral("group.idCount"), members, {{QStringLiteral("id"), gid}})
                        : AppStrings::f(QStringLiteral("group.idCount"), {{QStringLiteral("id"), gid}, {QStringLiteral("n"), count}});
    auto *id = new ChromeText(idText, GroupsStyle::Panel::kId);
    id->setObjectName(QStringLiteral("group-header-id"));
    column->addWidget(id);
    row->addLayout(column, 1);
}

QWidget *blueAction(std::function<void()> onTap)
{
    // The button sits in a host widget so that the padding around it belongs to the returned
    // piece; with stretch 1 it takes the full width inside that padding.
    auto *host = new QWidget;
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(GroupsStyle::Panel::kActionPadding);
    auto *button = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("group.sendMessage")); });
    button->setObjectName(QStringLiteral("group-send-message"));
    button->setBackground(fixedColor(kBlue));
    button->setIcon(0xE155, GroupsStyle::Panel::kActionIcon);
    button->setCursor(Qt::PointingHandCursor);
    // The lambda keeps its own copy of `onTap`, which therefore lives as long as the connection.
    // Calling an empty std::function throws, hence the test at each click.
    QObject::connect(button, &AppButton::clicked, button, [onTap] {
        if (onTap)
            onTap();
    });
    row->addWidget(button, 1);
    return host;
}

QWidget *sectionLabel(const QString &key)
{
    auto *label = AppLabel::key(key, GroupsStyle::Panel::kSection);
    label->setContentsMargins(GroupsStyle::Panel::kSectionPadding);
    return label;
}

QWidget *hairline()
{
    return new Hairline;
}

QWidget *infoRow(const QString &name, const QString &label, const QString &value, std::function<void()> onTap)
{
    // The chevron is decided before `onTap` is moved into the row; after the move the function's
    // state is unspecified and could no longer tell whether the row is clickable.
    QWidget *chevron = onTap ? new Chevron : nullptr;
    auto *row = new ProfileChromeRow(label, value, std::move(onTap), chevron);
    row->setObjectName(name);
    return row;
}

QWidget *switchRow(const QString &name, const QString &label, bool value, AppSwitch::OnChanged onChanged)
{
    auto *toggle = new AppSwitch(value, std::move(onChanged));
    toggle->setObjectName(name + QStringLiteral("-switch"));
    // The row gets no value and no tap function, so the switch is the only part of it with a
    // handler. The switch is named after the row: "x" gives "x-switch".
    auto *row = new ProfileChromeRow(label, {}, {}, nullptr, toggle);
    row->setObjectName(name);
    return row;
}

QWidget *dangerRow(const QString &name, const QString &label, std::function<void()> onTap)
{
    auto *button = new ProfileChromeDangerButton(label, std::move(onTap));
    button->setObjectName(name);
    button->button()->setForeground(lightDark(kGroupPanelPartsDangerLight, kGroupPanelPartsDangerDark));
    return button;
}

} // namespace GroupPanelParts

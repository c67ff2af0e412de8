#include "app/chat/contacts/contacts_profiles.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A column on the panel colour: avatar, name, fields, the message button.
class ProfileColumn : public QWidget
{
public:
    explicit ProfileColumn(QWidget *parent) : QWidget(parent)
    {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(40, 48, 40, 24);
        m_layout->setSpacing(8);
    }
    QVBoxLayout *layout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeLook::color(lightDark(0xFFFFFFFF, 0xFF1C1C1C)));
    }

private:
    QVBoxLayout *m_layout;
};

AppLabel *field(const QString &text, TextLook look, const QString &name, QWidget *parent)
{
    auto *label = AppLabel::plain(text, look, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

AppButton *messageButton(QWidget *parent)
{
    auto *button = new AppButton(AppButton::Kind::Filled,
                                 [] { return AppStrings::s(QStringLiteral("contacts.sendMessage")); }, parent);
    button->setObjectName(QStringLiteral("profile-message"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QWidget *BasicContactsProfiles::friendProfileDetail(const FriendEntity &friendEntity,
                                                    std::function<void(FriendEntity)> onMessage,
                                                    std::function<void()>, QWidget *parent)
{
    auto *panel = new ProfileColumn(parent);
    QVBoxLayout *column = panel->layout();
    UserAvatarInfo info;
    info.id = friendEntity.userUid;
    info.name = friendEntity.displayName();
    info.size = 72;
    info.avatarFileName = friendEntity.userAvatarFileName;
    info.authToken = m_token ? m_token() : QString();
    column->addWidget(new UserAvatar(info, panel), 0, Qt::AlignLeft);
    column->addSpacing(8);
    column->addWidget(field(friendEntity.displayName(), TextLook{20, 600}, QStringLiteral("profile-name"), panel));
    if (friendEntity.remark && !friendEntity.remark->isEmpty() && *friendEntity.remark != friendEntity.nickname)
        column->addWidget(field(AppStrings::f(QStringLiteral("contacts.nickname"),
                                              {{QStringLiteral("name"), friendEntity.nickname}}),
                                TextLook{13, 400, &AppTheme::textSecondary}, QStringLiteral("profile-nickname"), panel));
    column->addWidget(field(AppStrings::f(QStringLiteral("contacts.uid"), {{QStringLiteral("uid"), friendEntity.userUid}}), TextLook{13, 400, &AppTheme::textSecondary},
                            QStringLiteral("profile-uid"), panel));
    if (friendEntity.whatsUp && !friendEntity.whatsUp->isEmpty())
        column->addWidget(field(*friendEntity.whatsUp, TextLook{14, 400}, QStringLiteral("profile-signature"), panel));
    column->addSpacing(16);
    auto *button = messageButton(panel);
    QObject::connect(button, &AppButton::clicked, panel,
                     [onMessage, friendEntity] {
                         if (onMessage)
                             onMessage(friendEntity);
                     });
    column->addWidget(button, 0, Qt::AlignLeft);
    column->addStretch(1);
    return panel;
}

QWidget *BasicContactsProfiles::groupInfoPanel(const QString &groupId, const QString &groupName,
                                               std::function<void()> onSendMessage, std::function<void(QString)>,
                                               QWidget *parent)
{
    auto *panel = new ProfileColumn(parent);
    QVBoxLayout *column = panel->layout();
    UserAvatarInfo info;
    info.id = groupId;
    info.groupId = groupId;
    info.name = groupName;
    info.isGroup = true;
    info.size = 72;
    info.authToken = m_token ? m_token() : QString();
    column->addWidget(new UserAvatar(info, panel), 0, Qt::AlignLeft);
    column->addSpacing(8);
    column->addWidget(field(groupName, TextLook{20, 600}, QStringLiteral("profile-name"), panel));
    column->addWidget(field(AppStrings::f(QStringLiteral("contacts.uid"), {{QStringLiteral("uid"), groupId}}), TextLook{13, 400, &AppTheme::textSecondary},
                            QStringLiteral("profile-uid"), panel));
    column->addSpacing(16);
    auto *button = messageButton(panel);
    QObject::connect(button, &AppButton::clicked, panel, [onSendMessage] {
        if (onSendMessage)
            onSendMessage();
    });
    column->addWidget(button, 0, Qt::AlignLeft);
    column->addStretch(1);
    return panel;
}

/*
 * Builds the basic profile panels for a friend or a group: an avatar, selectable text fields and a
 * message button stacked in one column. Both builders fill a new ProfileColumn through its layout,
 * take their labels from field() and their button from messageButton(), and return the panel as a
 * child of the given parent. A click on the button runs the callback that was handed in. The
 * fields are filled once from the arguments, so changed friend or group data needs a new panel.
 */
#include "app/chat/contacts/contacts_profiles.h"

#include "app/chat/contacts/contacts_style.h"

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
        m_layout->setContentsMargins(ChatStyle::Contacts::kProfileMargins);
        m_layout->setSpacing(ChatStyle::Contacts::kProfileSpacing);
    }
    QVBoxLayout *layout() const { return m_layout; }

protected:
    // The colour is looked up on each paint instead of being stored, so a repaint picks up
    // whatever the role gives at that moment.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeLook::color(ChatStyle::Contacts::kProfileFill()));
    }

private:
    QVBoxLayout *m_layout;
};

// The object name tells the otherwise similar labels of a panel apart, for lookups with findChild.
// Wrapping keeps a long name or signature from forcing the column wider.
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
    // The caption is passed as a function, so the string lookup happens when the button asks for
    // it and not once in this helper.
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
    info.size = ChatStyle::Contacts::kProfileAvatar;
    info.avatarFileName = friendEntity.userAvatarFileName;
    // The token source may be an empty std::function, which is the constructor's default; calling
    // it then would throw, so the avatar gets an empty token instead.
    info.authToken = m_token ? m_token() : QString();
    column->addWidget(new UserAvatar(info, panel), 0, Qt::AlignLeft);
    column->addSpacing(ChatStyle::Contacts::kProfileNameGap);
    column->addWidget(field(friendEntity.displayName(), ChatStyle::Contacts::kProfileName, QStringLiteral("profile-name"), panel));
    // With remark "Al" and nickname "alice" this line appears; with no remark, an empty one or
    // "alice" it is left out. ContactsRows::friendSubtitle uses the same test, so change both
    // together.
    if (friendEntity.remark && !friendEntity.remark->isEmpty() && *friendEntity.remark != friendEntity.nickname)
        column->addWidget(field(AppStrings::f(QStringLiteral("contacts.nickname"),
                                              {{QStringLiteral("name"), friendEntity.nickname}}),
                                ChatStyle::Contacts::kProfileField, QStringLiteral("profile-nickname"), panel));
    column->addWidget(field(AppStrings::f(QStringLiteral("contacts.uid"), {{QStringLiteral("uid"), friendEntity.userUid}}), ChatStyle::Contacts::kProfileField,
                            QStringLiteral("profile-uid"), panel));
    if (friendEntity.whatsUp && !friendEntity.whatsUp->isEmpty())
        column->addWidget(field(*friendEntity.whatsUp, ChatStyle::Contacts::kProfileSignature, QStringLiteral("profile-signature"), panel));
    column->addSpacing(ChatStyle::Contacts::kProfileButtonGap);
    auto *button = messageButton(panel);
    // The lambda holds its own copies of the friend and the callback, because the reference passed
    // in may be gone by the time of a click. With the panel as context, the connection ends when
    // the panel is destroyed.
    QObject::connect(button, &AppButton::clicked, panel,
                     [onMessage, friendEntity] {
                         if (onMessage)
                             onMessage(friendEntity);
                     });
    column->addWidget(button, 0, Qt::AlignLeft);
    // The stretch takes the spare height, which keeps the fields together at the top.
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
    info.size = ChatStyle::Contacts::kProfileAvatar;
    info.authToken = m_token ? m_token() : QString();
    column->addWidget(new UserAvatar(info, panel), 0, Qt::AlignLeft);
    column->addSpacing(ChatStyle::Contacts::kProfileNameGap);
    column->addWidget(field(groupName, ChatStyle::Contacts::kProfileName, QStringLiteral("profile-name"), panel));
    column->addWidget(field(AppStrings::f(QStringLiteral("contacts.uid"), {{QStringLiteral("uid"), groupId}}), ChatStyle::Contacts::kProfileField,
                            QStringLiteral("profile-uid"), panel));
    column->addSpacing(ChatStyle::Contacts::kProfileButtonGap);
    auto *button = messageButton(panel);
    // The callback is copied into the lambda and tested at the click, since calling an empty
    // std::function throws.
    QObject::connect(button, &AppButton::clicked, panel, [onSendMessage] {
        if (onSendMessage)
            onSendMessage();
    });
    column->addWidget(button, 0, Qt::AlignLeft);
    column->addStretch(1);
    return panel;
}

/*
 * Draws the bar above a chat and turns clicks on it into signals; it opens nothing itself. The
 * constructor builds the peer block and the full set of buttons once, and setPeer() then adapts
 * them to a group or a friend by changing text and visibility. The labels fetch their text through
 * callbacks that read m_titleText and m_group, so those members must be set before the labels
 * refresh. Buttons are found again by object name, which ties the names in addActions() to those
 * used for lookup.
 */
#include "app/chat/chat_page/chat_header.h"

#include "app/chat/chat_page/chat_page_style.h"
#include "app/chat/chat_page/composer_widgets.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_label.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/theme_look.h"
#include "app/ui/user_avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
} // namespace

ChatHeader::ChatHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-header"));
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ChatStyle::Page::kHeaderMargins);
    row->setSpacing(0);

    row->addWidget(buildPeer());
    row->addStretch(1);
    addActions(row);
    // The labels fetch their text themselves, but a tooltip is a fixed string, so it is looked up
    // again here.
    ThemeLook::follow(this, [this] {
        m_peer->setToolTip(AppStrings::s(m_group ? QStringLiteral("chat.viewGroupProfile")
                                                 : QStringLiteral("chat.viewProfile")));
        update();
    });
}

// The clickable peer block (avatar and the two lines), no box of its own.
QWidget *ChatHeader::buildPeer()
{
    m_peer = new AppTapArea(this);
    m_peer->setObjectName(QStringLiteral("chat-header-peer"));
    auto *peer = new QHBoxLayout(m_peer);
    peer->setContentsMargins(0, 0, 0, 0);
    peer->setSpacing(ChatStyle::Page::kPeerSpacing);
    UserAvatarInfo info;
    info.size = ChatStyle::Page::kHeaderAvatar;
    m_avatar = new UserAvatar(info, m_peer);
    // Lets a press on the avatar fall through to the tap area below; the two labels do the same,
    // so the whole block acts as one button.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    peer->addWidget(m_avatar);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_title = new AppLabel(ChatStyle::Page::kHeaderTitle, [this] { return m_titleText; }, m_peer);
    m_title->setObjectName(QStringLiteral("chat-header-title"));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setMaximumWidth(ChatStyle::Page::kHeaderTitleMaxWidth);
    m_kind = new AppLabel(ChatStyle::Page::kHeaderKind, [this] {
        return AppStrings::s(m_group ? QStringLiteral("chat.group") : QStringLiteral("chat.friend"));
    }, m_peer);
    m_kind->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addStretch(1);
    lines->addWidget(m_title);
    lines->addWidget(m_kind);
    lines->addStretch(1);
    peer->addLayout(lines);
    // The tap area stays enabled when the peer opens nothing, so the flag is tested at each click.
    connect(m_peer, &QAbstractButton::clicked, this, [this] {
        if (m_peerClickable)
            emit peerClicked();
    });
    return m_peer;
}

// Search, the group's files and info or the friend's profile, the calls and
// refresh.
void ChatHeader::addActions(QHBoxLayout *row)
{
    // The object name is the key that button() searches by. Renaming one here without changing its
    // users makes their lookup return null, and setPeer() uses the result without a test.
    const auto add = [&](const QString &name, const QString &icon, const QString &key, void (ChatHeader::*signal)()) {
        auto *button = composerIconButton(icon, key, ChatStyle::Page::kHeaderIcon, this);
        button->setObjectName(name);
        connect(button, &QAbstractButton::clicked, this, signal);
        row->addWidget(button);
    };
    add(QStringLiteral("chat-header-search"), QStringLiteral("search"), QStringLiteral("chat.search"),
        &ChatHeader::searchClicked);
    add(QStringLiteral("chat-header-group-share"), QStringLiteral("folder_shared"), QStringLiteral("chat.groupShare"),
        &ChatHeader::groupShareClicked);
    add(QStringLiteral("chat-header-group-info"), QStringLiteral("info_outline"), QStringLiteral("chat.groupInfo"),
        &ChatHeader::groupInfoClicked);
    add(QStringLiteral("chat-header-profile"), QStringLiteral("person_outline"), QStringLiteral("chat.viewProfile"),
        &ChatHeader::profileClicked);
    add(QStringLiteral("chat-header-voice-call"), QStringLiteral("call"), QStringLiteral("chat.voiceCall"),
        &ChatHeader::voiceCallClicked);
    add(QStringLiteral("chat-header-video-call"), QStringLiteral("videocam"), QStringLiteral("chat.videoCall"),
        &ChatHeader::videoCallClicked);
    add(QStringLiteral("chat-header-refresh"), QStringLiteral("refresh"), QStringLiteral("common.refresh"),
        &ChatHeader::refreshClicked);
}

QAbstractButton *ChatHeader::button(const QString &objectName) const
{
    return findChild<QAbstractButton *>(objectName);
}

QString ChatHeader::title() const
{
    return m_titleText;
}

void ChatHeader::setPeer(const Conversation &conversation, const QString &title, const QString &token)
{
    m_group = conversation.alarmType == AlarmType::Group;
    m_titleText = title;
    UserAvatarInfo info;
    info.size = ChatStyle::Page::kHeaderAvatar;
    info.id = conversation.dataId;
    info.name = title;
    info.isGroup = m_group;
    info.groupId = m_group ? conversation.dataId : QString();
    info.authToken = token;
    // A full setInfo() happens on a change of identity, name, kind or token; otherwise refreshing
    // the URL is enough. The group id needs no test of its own, as it follows from id and isGroup.
    if (!(m_avatar->info().id == info.id && m_avatar->info().name == info.name
          && m_avatar->info().isGroup == info.isGroup && m_avatar->info().authToken == info.authToken))
        m_avatar->setInfo(info);
    else
        m_avatar->refreshUrl();
    m_title->refresh();
    m_kind->refresh();
    m_peer->setToolTip(AppStrings::s(m_group ? QStringLiteral("chat.viewGroupProfile")
                                             : QStringLiteral("chat.viewProfile")));
    // Sets visibility by kind alone: a group gets share and info, a friend gets profile and calls.
    // The page hides further buttons afterwards, so this has to run first on each refresh.
    button(QStringLiteral("chat-header-group-share"))->setVisible(m_group);
    button(QStringLiteral("chat-header-group-info"))->setVisible(m_group);
    button(QStringLiteral("chat-header-profile"))->setVisible(!m_group);
    button(QStringLiteral("chat-header-voice-call"))->setVisible(!m_group);
    button(QStringLiteral("chat-header-video-call"))->setVisible(!m_group);
}

void ChatHeader::setPeerClickable(bool clickable)
{
    // Call this after setPeer(), which writes a tooltip again and would undo the clearing below.
    m_peerClickable = clickable;
    m_peer->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!clickable)
        m_peer->setToolTip(QString());
}

void ChatHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeLook::color(AppTheme::chatHeaderBg()));
    // A separator one pixel high on the last row of pixels: with the height of 88 it lies at y =
    // 87.
    p.fillRect(QRect(0, height() - 1, width(), 1), ThemeLook::color(AppTheme::listSep()));
}

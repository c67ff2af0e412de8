#include "app/core/l10n/chat_text.h"

#include "app/core/l10n/app_strings.h"

#include <array>

namespace {

// The server's fixed notice after a friend request is accepted.
constexpr std::array kFriendAddedNotices{
    u"你们已经是好友了，现在可以好友模式聊天了。", // untranslated: the server's text
    u"你们已经是好友了，现在可以好友模式聊天了", // untranslated: the server's text
    u"你们已经是好友了，现在可以好友模式聊天", // untranslated: the server's text
    u"You are already friends, now you can chat in friend mode.",
    u"You are already friends, now you can chat in friend mode",
};

} // namespace

QString ChatText::systemDisplay(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return text;
    for (const char16_t *notice : kFriendAddedNotices) {
        if (trimmed == QStringView(notice))
            return AppStrings::s(QStringLiteral("chat.system.friendAdded"));
    }
    return text;
}

/*
 * Answers the questions of the "@" panel from its arguments alone and keeps no state: the caller
 * passes members, query, blocks and highlight in, and applies what comes back. A query becomes
 * rows, a key becomes an action on those rows, and the inserted blocks are later checked against
 * the text. Row numbers in a KeyResult refer to the list whose size was given as `count`, so the
 * caller must look them up in that same list.
 */
#include "app/chat/chat_page/composer_mentions.h"

#include <QtCore/qnamespace.h>

#include <algorithm>

namespace ComposerMentions {

QString displayNameOf(const GroupMemberInfo &member)
{
    if (member.nicknameInGroup && !member.nicknameInGroup->trimmed().isEmpty())
        return member.nicknameInGroup->trimmed();
    if (!member.nickname.trimmed().isEmpty())
        return member.nickname.trimmed();
    return member.userUid;
}

QList<AtMemberRow> filter(const std::optional<QList<GroupMemberInfo>> &members, const QString &query,
                          const QString &everyoneName)
{
    const QString q = query.trimmed().toLower();
    // A blank query matches every row. The everyone row is searched by its uid too, so typing "0"
    // finds it.
    const auto matches = [&q](const QString &name, const QString &uid) {
        return q.isEmpty() || name.toLower().contains(q) || uid.toLower().contains(q);
    };
    QList<AtMemberRow> rows;
    const QString everyoneUid = QStringLiteral("0");
    if (matches(everyoneName, everyoneUid))
        rows.append({everyoneUid, everyoneName, std::nullopt});
    if (!members)
        return rows;
    for (const GroupMemberInfo &member : *members) {
        const QString name = displayNameOf(member);
        if (matches(name, member.userUid))
            rows.append({member.userUid, name, member.userAvatarFileName});
    }
    return rows;
}

QStringList collectAtUids(const QList<AtBlock> &blocks, const QString &text)
{
    QStringList uids;
    // The blank at the end of a block takes part in the search: "@Ann " is not found in "@Anna ",
    // so a longer name does not keep the shorter mention alive.
    for (const AtBlock &block : blocks)
        if (!block.text.isEmpty() && text.contains(block.text) && !uids.contains(block.uid))
            uids.append(block.uid);
    return uids;
}

KeyResult onKey(int key, int count, int highlight)
{
    KeyResult r;
    switch (key) {
    case Qt::Key_Escape:
        r.handled = true;
        r.close = true;
        break;
    case Qt::Key_Down:
        r.handled = true;
        if (count > 0)
            r.highlight = (highlight + 1) % count;
        break;
    // Adding `count` first keeps the remainder from going negative: with 3 rows, row 0 goes to (0
    // - 1 + 3) % 3 = 2, the last one.
    case Qt::Key_Up:
        r.handled = true;
        if (count > 0)
            r.highlight = (highlight - 1 + count) % count;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter counts as handled even without rows; `insertRow` then stays empty and nothing is
        // inserted.
        r.handled = true;
        if (count > 0)
            r.insertRow = std::clamp(highlight, 0, count - 1);
        break;
    default:
        break;
    }
    return r;
}

} // namespace ComposerMentions

#pragma once

// The composer's "@" mentions: the rows the member panel offers for a query,
// the mentions inserted so far and which of them are still in the text, and
// the panel's keys.

#include "app/im/api/api_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One member row of the panel; uid "0" is everyone.
struct AtMemberRow
{
    QString uid;
    QString name;
    std::optional<QString> avatarFileName;

    bool isEveryone() const { return uid == QLatin1String("0"); }
    bool operator==(const AtMemberRow &) const = default;
};

// A mention inserted into the text: the member's uid and the inserted text
// ("@", the name and one blank).
struct AtBlock
{
    QString uid;
    QString text;
};

namespace ComposerMentions {

// The name a member is shown and mentioned by: the nickname in the group,
// else the nickname, else the uid.
QString displayNameOf(const GroupMemberInfo &member);

// The everyone row first (when it matches), then the members whose name or
// uid contains the trimmed, lower-cased query, in the given order. Without
// members (still loading) only the everyone row can appear. `everyoneName` is
// the text of "at.all".
QList<AtMemberRow> filter(const std::optional<QList<GroupMemberInfo>> &members, const QString &query,
                          const QString &everyoneName);

// The uids of the blocks whose text still occurs in `text`, in block order,
// each once: a mention the user deleted or edited is not sent.
QStringList collectAtUids(const QList<AtBlock> &blocks, const QString &text);

// The panel's answer to a key.
struct KeyResult
{
    bool handled = false;
    bool close = false;             // Escape
    std::optional<int> highlight;   // the new highlighted row
    std::optional<int> insertRow;   // Enter: the row to insert
};
// `key`: a Qt::Key. `count`: rows of the filtered list; `highlight`: the
// current row.
KeyResult onKey(int key, int count, int highlight);

} // namespace ComposerMentions

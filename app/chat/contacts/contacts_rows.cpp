/*
 * Turns a State into the flat list of rows that the contacts page shows, without keeping anything
 * between calls. build() picks one of two shapes: with a query it filters friends and groups into
 * titled results, otherwise it lays out three foldable sections, with the friends sorted under
 * letters by groupFriends(). The small row helpers fill in only the fields their kind needs and
 * leave the rest at the defaults. Row keys are put together from ids and fixed prefixes, so they
 * do not depend on the display language.
 */
#include "app/chat/contacts/contacts_rows.h"

#include "app/core/l10n/app_strings.h"

#include <algorithm>

namespace ContactsRows {

QList<FriendEntity> filterFriends(const QList<FriendEntity> &friends, const QString &query)
{
    // An empty query returns the list itself, which Qt shares instead of copying element by
    // element.
    if (query.isEmpty())
        return friends;
    const QString q = query.toLower();
    QList<FriendEntity> out;
    // The three tests are joined in one condition, so a friend who matches by both name and uid is
    // still added once. The query "AN" becomes "an" and finds "Hannah".
    for (const FriendEntity &f : friends)
        if (f.displayName().toLower().contains(q) || f.nickname.toLower().contains(q)
            || f.userUid.toLower().contains(q))
            out.append(f);
    return out;
}

QList<GroupEntity> filterGroups(const QList<GroupEntity> &groups, const QString &query)
{
    if (query.isEmpty())
        return groups;
    const QString q = query.toLower();
    QList<GroupEntity> out;
    for (const GroupEntity &g : groups)
        if (g.gName.toLower().contains(q) || g.gId.toLower().contains(q))
            out.append(g);
    return out;
}

QString letterOf(const FriendEntity &friendEntity)
{
    const QString name = friendEntity.displayName().trimmed();
    if (name.isEmpty())
        return QStringLiteral("#");
    // Upper-casing may yield more than one character, so only the first is examined. A name that
    // starts with a surrogate pair, such as an emoji, offers just half of it here, which falls
    // outside A to Z and ends up under "#".
    const QString upper = QString(name.at(0)).toUpper();
    const char16_t u = upper.at(0).unicode();
    if (u >= u'A' && u <= u'Z')
        return QString(upper.at(0));
    return QStringLiteral("#");
}

// The special cases are needed because "#" has a lower code than "A" and a plain comparison would
// put it first. Equality is tested before them, so "#" against "#" gives 0.
int letterCompare(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    if (a == u"#")
        return 1;
    if (b == u"#")
        return -1;
    return QString::compare(a, b, Qt::CaseSensitive);
}

// Works in three passes: collect the friends by letter, sort inside each letter, then sort the
// letters. Friends "bob", "Al", "7up", "amy" are collected as B, A, # and come out as A with Al
// and amy, B with bob, # with 7up.
QList<LetterGroup> groupFriends(const QList<FriendEntity> &friends)
{
    // Each friend's sort name is computed once, not per comparison.
    struct Entry
    {
        QString sortName;
        // Points into the caller's list, which stays unchanged for the whole call; the friend is
        // copied only once, into its final group.
        const FriendEntity *friendEntity;
    };
    // The two lists run in parallel: entries[i] belongs to letters[i], so a new letter must be
    // appended to both. The linear search stays cheap because letterOf() gives at most 27
    // different values.
    QList<QString> letters;
    QList<QList<Entry>> entries;
    for (const FriendEntity &f : friends) {
        const QString letter = letterOf(f);
        qsizetype at = letters.indexOf(letter);
        if (at < 0) {
            letters.append(letter);
            entries.append(QList<Entry>());
            at = letters.size() - 1;
        }
        entries[at].append(Entry{f.displayName().toLower(), &f});
    }
    QList<LetterGroup> groups;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        QList<Entry> &list = entries[i];
        std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) {
            return QString::compare(a.sortName, b.sortName, Qt::CaseSensitive) < 0;
        });
        LetterGroup group{letters.at(i), {}};
        group.friends.reserve(list.size());
        for (const Entry &e : list)
            group.friends.append(*e.friendEntity);
        groups.append(std::move(group));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const LetterGroup &a, const LetterGroup &b) { return letterCompare(a.letter, b.letter) < 0; });
    return groups;
}

QString friendSubtitle(const FriendEntity &friendEntity)
{
    if (friendEntity.whatsUp && !friendEntity.whatsUp->isEmpty())
        return *friendEntity.whatsUp;
    if (friendEntity.remark && !friendEntity.remark->isEmpty() && *friendEntity.remark != friendEntity.nickname)
        return AppStrings::f(QStringLiteral("contacts.nickname"), {{QStringLiteral("name"), friendEntity.nickname}});
    return {};
}

// 99 gives "99" and 100 gives "99+". Zero gives "0", so leaving out an empty badge is up to the
// caller.
QString badgeText(int badge)
{
    return badge > 99 ? QStringLiteral("99+") : QString::number(badge);
}

namespace {

// Takes a string table key and looks it up itself, while simple() expects finished text. The key
// uses the section's number, for example "section-1" for the groups, and stays the same when the
// section is folded.
Row header(Section section, const QString &titleKey, bool expanded, std::optional<int> count, int badge)
{
    Row r;
    r.kind = Row::SectionHeader;
    r.section = section;
    r.key = QStringLiteral("section-%1").arg(int(section));
    r.text = AppStrings::s(titleKey);
    r.expanded = expanded;
    r.count = count;
    r.badge = badge;
    return r;
}

Row simple(Row::Kind kind, const QString &key, const QString &text)
{
    Row r;
    r.kind = kind;
    r.key = key;
    r.text = text;
    return r;
}

Row friendRow(const FriendEntity &f, const QString &prefix, const State &state)
{
    Row r;
    r.kind = Row::Friend;
    r.key = prefix + f.userUid;
    r.text = f.displayName();
    r.friendEntity = f;
    r.subtitle = friendSubtitle(f);
    // Without the emptiness test, "nothing selected" would match a friend whose uid is empty.
    r.selected = !state.selectedFriendUid.isEmpty() && f.userUid == state.selectedFriendUid;
    return r;
}

Row groupRow(const GroupEntity &g, const QString &prefix, const State &state)
{
    Row r;
    r.kind = Row::Group;
    r.key = prefix + g.gId;
    r.text = g.gName;
    r.group = g;
    r.selected = !state.selectedGroupId.isEmpty() && g.gId == state.selectedGroupId;
    // Ownership needs a signed-in user and a known owner; the owner is tested for presence before
    // it is read.
    r.owner = !state.userUid.isEmpty() && g.ownerUid && *g.ownerUid == state.userUid;
    return r;
}

} // namespace

QList<Row> build(const State &state)
{
    QList<Row> rows;
    // This comes before the search, so an empty roster gives no rows at all, not even "no match"
    // or pending requests.
    if (state.friends.isEmpty() && state.groups.isEmpty())
        return rows;

    // Search results replace the grouped view completely, and the folding flags have no effect on
    // them.
    if (!state.query.isEmpty()) {
        const QList<FriendEntity> friends = filterFriends(state.friends, state.query);
        const QList<GroupEntity> groups = filterGroups(state.groups, state.query);
        if (friends.isEmpty() && groups.isEmpty()) {
            rows.append(simple(Row::NoMatch, QStringLiteral("no-match"), AppStrings::s(QStringLiteral("contacts.noMatch"))));
        } else {
            if (!friends.isEmpty()) {
                rows.append(simple(Row::SearchTitle, QStringLiteral("title-friends"),
                                   AppStrings::s(QStringLiteral("contacts.friends"))));
                for (const FriendEntity &f : friends)
                    rows.append(friendRow(f, QStringLiteral("search-friend-"), state));
            }
            if (!groups.isEmpty()) {
                rows.append(simple(Row::SearchTitle, QStringLiteral("title-groups"),
                                   AppStrings::s(QStringLiteral("contacts.groups"))));
                for (const GroupEntity &g : groups)
                    rows.append(groupRow(g, QStringLiteral("search-group-"), state));
            }
        }
        rows.append(simple(Row::BottomSpace, QStringLiteral("bottom"), {}));
        return rows;
    }

    // A section's header is added whether or not it is expanded, so a folded section can still be
    // opened. This one carries the unread badge in place of a count.
    rows.append(header(Section::NewFriends, QStringLiteral("contacts.newFriends"), state.newFriendsExpanded,
                       std::nullopt, state.unread));
    if (state.newFriendsExpanded) {
        if (state.requests.isEmpty()) {
            rows.append(simple(Row::NoRequests, QStringLiteral("no-requests"),
                               AppStrings::s(QStringLiteral("contacts.noNewFriends"))));
        } else {
            // With 7 requests, 5 rows are followed by a "See all" entry that states 7; with
            // exactly 5 there is no such entry.
            for (int i = 0; i < std::min<int>(kRequestRows, state.requests.size()); ++i) {
                const FriendRequestEntity &request = state.requests.at(i);
                Row r = simple(Row::Request,
                               QStringLiteral("req-%1-%2").arg(request.userUid).arg(request.time), request.nickname);
                // The whole request travels with its row. The time is part of the key because one
                // user may appear with several requests.
                r.request = request;
                r.subtitle = request.message;
                rows.append(r);
            }
            if (state.requests.size() > kRequestRows)
                rows.append(simple(Row::MoreRequests, QStringLiteral("more-requests"),
                                   AppStrings::f(QStringLiteral("contacts.viewAll"),
                                                 {{QStringLiteral("n"), QString::number(state.requests.size())}})));
        }
    }

    rows.append(header(Section::Groups, QStringLiteral("contacts.groups"), state.groupsExpanded,
                       int(state.groups.size()), 0));
    if (state.groupsExpanded)
        for (const GroupEntity &g : state.groups)
            rows.append(groupRow(g, QStringLiteral("group-"), state));

    rows.append(header(Section::People, QStringLiteral("contacts.people"), state.peopleExpanded,
                       int(state.friends.size()), 0));
    if (state.peopleExpanded) {
        for (const LetterGroup &letter : groupFriends(state.friends)) {
            rows.append(simple(Row::LetterTitle, QStringLiteral("letter-") + letter.letter, letter.letter));
            for (const FriendEntity &f : letter.friends)
                rows.append(friendRow(f, QStringLiteral("friend-"), state));
        }
    }

    // The totals come from the full lists, so folded sections count as well.
    rows.append(simple(Row::Footer, QStringLiteral("footer"),
                       AppStrings::f(QStringLiteral("contacts.count"),
                                     {{QStringLiteral("friends"), QString::number(state.friends.size())},
                                      {QStringLiteral("groups"), QString::number(state.groups.size())}})));
    rows.append(simple(Row::BottomSpace, QStringLiteral("bottom"), {}));
    return rows;
}

} // namespace ContactsRows

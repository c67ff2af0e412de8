// Times the contacts list on a large roster (5,000 friends, 300 groups): the
// rows of the grouped view and of a search (each keystroke rebuilds them) and
// one frame of the list scrolled through its whole length (the delegate paints
// only the visible rows). Run by hand, offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_contacts_list

#include "app/chat/contacts/contacts_list_model.h"
#include "app/chat/contacts/contacts_rows.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/theme_look.h"
#include "testutil/program_usage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScrollBar>

#include <cstdio>
#include <functional>

namespace {

// roster() makes one synthetic state, which ContactsRows::build() turns into rows for two timings
// that need no view. The same state then fills a ContactsListModel behind a QListView, and the
// scrolling run paints that list. time() carries out every measurement and prints its average. The
// order counts: scrolling depends on the rows and layout left behind by the model reset run.
constexpr int kFriends = 5'000;
constexpr int kGroups = 300;

ContactsRows::State roster()
{
    static const QStringList syllables{"an", "bo", "ce", "di", "em", "fa", "go", "hu", "张", "李", "3", "É", " "};
    // The fixed seed gives the same names on every start, so timings of different runs stay
    // comparable.
    QRandomGenerator random(7);
    ContactsRows::State state;
    state.userUid = QStringLiteral("me");
    for (int i = 0; i < kFriends; ++i) {
        FriendEntity f;
        f.userUid = QStringLiteral("u%1").arg(i);
        // Picks may repeat, and 13 entries in three places give at most 13 * 13 * 13 = 2197
        // combinations. The 5,000 friends therefore always include equal nicknames.
        for (int s = 0; s < 3; ++s)
            f.nickname += syllables.at(int(random.bounded(syllables.size())));
        if (i % 5 == 0)
            f.remark = QStringLiteral("Remark %1").arg(i);
        if (i % 3 == 0)
            f.whatsUp = QStringLiteral("status line %1").arg(i);
        state.friends.append(f);
    }
    for (int i = 0; i < kGroups; ++i) {
        GroupEntity g;
        g.gId = QStringLiteral("g%1").arg(i);
        g.gName = QStringLiteral("Group %1").arg(i);
        // A non-zero remainder selects "x", so groups 0, 4, 8 and so on, 75 of the 300, belong to
        // the signed-in user.
        g.ownerUid = i % 4 ? QStringLiteral("x") : QStringLiteral("me");
        state.groups.append(g);
    }
    return state;
}

void time(const char *name, int runs, const std::function<void()> &work)
{
    // This call is not timed, so work runs runs + 1 times and must be repeatable.
    work(); // warm-up
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work();
    // The total is divided by runs, which must not be zero: 20 runs in 50,000,000 ns print 2.500
    // ms.
    std::printf("%-44s %9.3f ms\n", name, double(timer.nsecsElapsed()) / 1e6 / runs);
}

} // namespace

const char *const kUsage =
    "usage: bench_contacts_list\n"
    "Times the contacts list on 5,000 friends and 300 groups: rows, search and scrolling.\n"
    "Runs offscreen without a display.\n";

int main(int argc, char **argv)
{
    qv::program::answerHelp(argc, argv, kUsage);
    qv::program::offscreenWithoutDisplay();
    QApplication app(argc, argv);
    ThemeLook::setAnimationsEnabled(false);
    AppImageCache::manager().setOffline(true);
    ContactsRows::State state = roster();

    int rows = 0;
    // rows is captured by reference and keeps the size from the last build for the line printed
    // below.
    time("rows, grouped view", 20, [&] { rows = int(ContactsRows::build(state).size()); });
    std::printf("  (%d rows)\n", rows);
    ContactsRows::State search = state;
    search.query = QStringLiteral("an");
    time("rows, search \"an\"", 20, [&] { rows = int(ContactsRows::build(search).size()); });
    std::printf("  (%d rows)\n", rows);

    ContactsListModel model;
    ContactsDelegate delegate({}, nullptr);
    // The view owns neither model nor delegate. Declared after both, it is destroyed before them.
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(280, 800);
    view.show();
    time("model reset + layout", 10, [&] {
        model.setRows(ContactsRows::build(state));
        // Lays the rows out at once; otherwise the view would put it off to the event loop, which
        // is not run here, and the cost would be missed.
        view.doItemsLayout();
    });
    QPixmap frame(view.viewport()->size());
    QScrollBar *bar = view.verticalScrollBar();
    const int steps = 200;
    time("one frame while scrolling (200 positions)", 1, [&] {
        for (int i = 0; i < steps; ++i) {
            // Integer steps from the top: with a maximum of 10,000 the bar moves by 50 and stops
            // at 9,950, just short of the end.
            bar->setValue(bar->maximum() * i / steps);
            view.viewport()->render(&frame);
        }
    });
    std::printf("  (divide by %d for one frame)\n", steps);
    return 0;
}

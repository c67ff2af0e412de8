// Room titles and peers' nicknames are shown as they stand: each surface
// renders a hostile text and the user must see it whole, never laid out as
// markup (a bold "R" and the rest hidden behind a comment).

#include "app/core/l10n/app_strings.h"
#include "app/live/lobby/live_invitee_picker.h"
#include "app/live/common/meeting_room_host.h"
#include "app/ui/theme_look.h"
#include "testutil/plain_text_check.h"
#include "testutil/test_main.h"

#include <QTest>

#include <functional>

namespace tst_live_page_texts {

namespace {

// Short enough for the pill's elided title.
const QString kHostile = QStringLiteral("<b>R</b><!--x-->");

using Build = std::function<QWidget *(QWidget *window, MeetingRoomHostController &host)>;

} // namespace

class TstLivePageTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        AppStrings::setLanguage(QStringLiteral("en"));
    }

    void shownAsTheyStand_data()
    {
        QTest::addColumn<Build>("build");
        QTest::newRow("minimized meeting, room title") << Build([](QWidget *w, MeetingRoomHostController &host) {
            host.open(new QWidget, kHostile, false);
            host.minimize();
            return new MinimizedMeetingPill(&host, w);
        });
        QTest::newRow("invitee picker, nickname") << Build([](QWidget *w, MeetingRoomHostController &) {
            return new LiveInviteePicker({MeetingInvitee{QStringLiteral("u1"), kHostile, {}}}, {}, w);
        });
    }

    void shownAsTheyStand()
    {
        QFETCH(Build, build);
        MeetingRoomHostController host;
        QWidget window;
        window.resize(480, 800);
        QWidget *surface = build(&window, host);
        QVERIFY(surface);
        window.show();
        QCoreApplication::processEvents();
        QVERIFY(qv::test::showsPlainText(&window, kHostile));
        host.close();
    }
};

QV_TEST_MAIN(TstLivePageTexts)

} // namespace tst_live_page_texts

#include "tst_live_page_texts.moc"

// meeting_cli: the records a meeting service answers, as the client reads them.
//
//   meeting_cli list     --base URL --user UID
//   meeting_cli snapshot --base URL --user UID --meeting ID
//   meeting_cli token    --base URL --user UID --meeting ID [--role host|speaker|audience] [--video]
//   meeting_cli catalog  --base URL
//
// URL is the service's origin (as the "meeting.base" setting), e.g.
// http://127.0.0.1:8090. Tokens are not printed, only whether one came and
// the LiveKit address.

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/net/http_reply.h"
#include "app/live/meeting/meeting_api.h"
#include "platform/app_config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>
#include <QUrlQuery>

namespace {

// Asks a meeting service for one kind of record and prints it as text. main puts --base into
// AppConfig, builds a MeetingApi and hands it to the function of the chosen command, whose return
// value becomes the exit code. Those functions start an asynchronous call and block on it with
// QCoro::waitFor, which needs the QCoreApplication made in main. Records and failures of the
// MeetingApi calls go to stdout; a problem found ahead of a listing goes to stderr.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Buffered like out(), and nothing here flushes either: what is left in the buffer is written when
// the static is destroyed at a normal exit, so leaving through _exit() or abort() would lose it.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QString yes(bool v) { return v ? QStringLiteral("yes") : QStringLiteral("no"); }

// The client reads an unreachable service as an empty list; a terminal asks
// the service itself first so that a failure is said as one. Empty: it answered.
QString listProblem(const QString &base, const QString &user)
{
    QNetworkAccessManager nam;
    QUrl url(base + QStringLiteral("/meetings"));
    url.setQuery(QUrlQuery{{QStringLiteral("user_id"), user}});
    QNetworkRequest request(url);
    // In milliseconds: a transfer that moves no bytes for 10 seconds is aborted, so a service that
    // accepts the connection and then stays quiet does not block the wait below for good.
    request.setTransferTimeout(10000);
    qv::http::ReplyPtr reply(nam.get(request));
    auto task = qv::http::exchange(reply.get());
    const qv::http::Exchange ex = QCoro::waitFor(task);
    // Checked before the status, which says nothing without an answer. The two-argument arg()
    // fills both markers in one pass, so a percent sequence in the address is not taken for a
    // marker.
    if (!ex.completed())
        return QStringLiteral("cannot reach the meeting service at %1: %2").arg(base, ex.error);
    if (!ex.is2xx())
        return QStringLiteral("the meeting service at %1 answered HTTP %2").arg(base).arg(ex.status);
    const std::optional<Json> body = qv::json::parse(ex.body);
    // Only the boolean true counts: a body that is no JSON object, a missing key, "success": 1 and
    // "success": "true" all end in the message below. get<bool>() comes last because it needs a
    // boolean.
    const Json *success = body && body->is_object() ? qv::json::find(*body, {"success"}) : nullptr;
    if (!success || !success->is_boolean() || !success->get<bool>())
        return QStringLiteral("the meeting service at %1 did not answer the list with success").arg(base);
    return {};
}

int list(MeetingApi &api, const QString &user)
{
    // The address comes from the api object, so this check and the listing after it ask the same
    // service.
    if (const QString problem = listProblem(api.baseUrl(), user); !problem.isEmpty()) {
        err() << "meeting_cli: " << problem << "\n";
        return 1;
    }
    auto task = api.listMeetings(user);
    const auto result = QCoro::waitFor(task);
    if (!result) {
        out() << "error: " << result.error() << "\n";
        return 1;
    }
    // An empty list is a success: it prints "0 meeting(s)" and returns 0.
    out() << result->size() << " meeting(s)\n";
    for (const MeetingSummary &m : *result) {
        out() << m.id << "  " << (m.title.isEmpty() ? QStringLiteral("(no title)") : m.title) << "  type=" << m.type
              << "  host=" << m.hostId << " (" << m.hostName << ")  public=" << yes(m.showToPublic) << "  "
              << meetingScheduleLabel(m) << "\n";
    }
    return 0;
}

int snapshot(MeetingApi &api, const QString &meeting, const QString &user)
{
    auto task = api.getVoiceRoomSnapshot(meeting, user);
    const auto result = QCoro::waitFor(task);
    if (!result) {
        out() << "error: " << result.error() << "\n";
        return 1;
    }
    // Two layers: the call can fail, or succeed without a snapshot. Both return 1, and the double
    // dereference below is valid only after both checks.
    if (!result.value()) {
        out() << "no snapshot\n";
        return 1;
    }
    const VoiceRoomSnapshot &s = **result;
    out() << "room " << meeting << "  " << s.meetingName << "  host=" << s.hostId << "  hostOnline=" << yes(s.hostOnline)
          << "  live=" << s.liveStatus << "  seats=" << s.seatCount << "  listeners=" << s.listenerCount
          << "  giftCoins=" << s.totalGiftCoins << "\n";
    for (const VoiceRoomSeat &seat : s.seats)
        out() << "  seat " << seat.seatIndex << ": " << seat.userId << " " << seat.nickname.value_or(QString()) << " ["
              << seat.role << (seat.isMuted ? QStringLiteral(", muted") : QString()) << "]\n";
    for (const ListenerInfo &l : s.listeners)
        out() << "  listener " << l.userId << " " << l.nickname << "\n";
    for (const SpeakerRequest &r : s.pendingRequests)
        out() << "  request " << r.userId << " " << r.nickname.value_or(QString()) << "\n";
    // A message with an empty nickname shows the user id instead; seats, listeners and requests
    // print the id in any case.
    for (const VoiceRoomMessage &m : s.messages)
        out() << "  [" << m.type << "] " << (m.nickname.isEmpty() ? m.userId : m.nickname) << ": " << m.content << "\n";
    return 0;
}

int token(MeetingApi &api, const QString &meeting, const QString &user, const QString &role, bool video)
{
    // --video picks the call; both get the same arguments, with the user id filling two of them,
    // as no option sets these apart.
    auto task = video ? api.getVideoLiveRtcToken(meeting, user, user, role)
                      : api.getVoiceRoomLiveKitToken(meeting, user, user, role);
    const auto result = QCoro::waitFor(task);
    if (!result) {
        out() << "no token (the service refused or has no media server)\n";
        return 1;
    }
    // Returns 0 as soon as a result came, even when its token or address is empty; a script has to
    // read the line to tell.
    out() << "token: " << (result->token().isEmpty() ? QStringLiteral("none") : QStringLiteral("present"))
          << "  url: " << (result->url().isEmpty() ? QStringLiteral("none (no media server)") : result->url()) << "\n";
    return 0;
}

// Needs neither user nor meeting. A catalogue without gifts prints nothing and still returns 0.
int catalog(MeetingApi &api)
{
    auto task = api.fetchVoiceRoomGiftCatalog();
    const auto result = QCoro::waitFor(task);
    if (!result) {
        out() << "no catalogue\n";
        return 1;
    }
    for (const DesktopCatalogGift &g : result->gifts)
        out() << g.id << "  " << g.name << "  " << g.price << " coins  category=" << g.categoryId << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The tool speaks English: the schedule labels it prints too.
    AppStrings::setLanguage(QStringLiteral("en"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads a meeting service"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("list | snapshot | token | catalog"));
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("The service's origin."), QStringLiteral("url"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Own user id."), QStringLiteral("uid"),
                                  QStringLiteral("100001"));
    // No default, unlike --user: when it is left out, value() gives an empty text, and that is
    // what snapshot and token pass on.
    const QCommandLineOption meeting(QStringLiteral("meeting"), QStringLiteral("Meeting id."), QStringLiteral("id"));
    const QCommandLineOption role(QStringLiteral("role"), QStringLiteral("host, speaker or audience."),
                                  QStringLiteral("role"), QStringLiteral("audience"));
    const QCommandLineOption video(QStringLiteral("video"), QStringLiteral("A video live room token."));
    parser.addOptions({base, user, meeting, role, video});
    // process() ends the program itself on --help or an unknown option, so the lines below run
    // only with options that parsed.
    parser.process(app);
    // Without a command value(0) gives an empty text, which matches no branch and reaches the help
    // at the end.
    const QString command = parser.positionalArguments().value(0);
    // Set before the MeetingApi is built, so the address holds whether it is read then or at a
    // later call. Without --base the configured value stays.
    if (parser.isSet(base))
        AppConfig::instance().set(QStringLiteral("meeting.base"), parser.value(base));
    MeetingApi api;
    out() << "service " << api.baseUrl() << "\n";
    if (command == QLatin1String("list"))
        return list(api, parser.value(user));
    if (command == QLatin1String("snapshot"))
        return snapshot(api, parser.value(meeting), parser.value(user));
    if (command == QLatin1String("token"))
        return token(api, parser.value(meeting), parser.value(user), parser.value(role), parser.isSet(video));
    if (command == QLatin1String("catalog"))
        return catalog(api);
    // showHelp() prints the usage and exits with 2; it does not return, so no return statement
    // follows.
    parser.showHelp(2);
}

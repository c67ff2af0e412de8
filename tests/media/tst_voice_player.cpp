// The voice recorder channel's application side against a scripted host, and
// the voice player with a fake media player, a scripted host conversion and a
// fake file server.
#include "app/media/voice_player_manager.h"
#include "app/media/voice_recorder_channel.h"
#include "fakes/fake_file_server.h"
#include "fakes/short_body_network.h"
#include "platform/log.h"
#include "platform/window_manager.h"
#include "testutil/test_main.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_voice_player {

namespace {

// Stands in for the audio back end: it plays nothing, records each control call as text and emits
// its signals within the call, so a test can compare results right after a step without waiting.
class FakeVoicePlayer : public VoicePlayer
{
public:
    QStringList calls; // "open <file name>", "play", "pause", "stop"
    bool playingNow = false;

    void openAndPlay(const QString &path) override
    {
        // Only the file name is kept, so expected values do not depend on the temporary directory.
        calls << QStringLiteral("open ") + QFileInfo(path).fileName();
        // Going through false makes a switch during playback emit two changes, off then on; from
        // an idle player the first call is a no-op and only "on" is emitted.
        setPlaying(false); // a new source ends the old clip, as Qt's player does
        setPlaying(true);
    }
    void play() override
    {
        // The call is recorded even when the player is already playing; only the signal depends on
        // a change.
        calls << QStringLiteral("play");
        setPlaying(true);
    }
    void pause() override
    {
        calls << QStringLiteral("pause");
        setPlaying(false);
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        setPlaying(false);
    }
    bool isPlaying() const override { return playingNow; }

    // Emits on a real change only, and stores the new value first, so a slot that asks isPlaying()
    // during the signal gets the new answer.
    void setPlaying(bool on)
    {
        if (playingNow == on)
            return;
        playingNow = on;
        emit playingChanged(on);
    }
    // Imitates a clip reaching its end: a last position, then not playing, then completed. It adds
    // nothing to calls, so the last recorded call stays the one before it.
    void finish()
    {
        emit positionChanged(2000);
        setPlaying(false);
        emit completed();
    }
};

// Creates missing parent directories and replaces old content; empty bytes give a zero-length
// file. A failed QVERIFY leaves only this helper, so the calling test is marked failed but runs
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Puts a real VoicePlayerManager between three doubles: the host handler on the main window's
// engine, the file server and the fake player. init() builds the set anew for each test row and
// cleanup() takes it down, so cache, logs and recorded calls never carry over.
class TestVoicePlayer : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<WindowManager> windows;
    WindowContext *main = nullptr;
    std::unique_ptr<FakeFileServer> files;
    std::unique_ptr<VoicePlayerManager> manager;
    // Borrowed from the manager, which owns the player; valid only while the manager lives, so
    // cleanup() clears it.
    FakeVoicePlayer *fake = nullptr;

    // The scripted host: what each method answers; decodes answer "<path>.wav"
    // unless held, and every call is recorded.
    QHash<QString, MethodResult> answers;
    // One entry per call, "<method> <argument>".
    QStringList hostCalls;
    bool holdDecodes = false;
    // Each entry pairs the answer a decode would give with its reply callback, so a test can
    // answer in whatever order it needs.
    QList<std::pair<QString, MethodReply>> heldDecodes;
    QStringList logLines;

    QString voiceUrl(const QString &name) const
    {
        return files->servletUrl(QStringLiteral("BinaryDownloader")) + QStringLiteral("?action=voice_d&file_name=") + name;
    }
    // Outgoing clips live in "out", apart from "voice_cache", so listings of the cache directory
    // show downloads only.
    QString local(const QString &name) const { return dir->filePath(QStringLiteral("out/") + name); }
    // Where a received clip named `name` is kept (a digest of the name).
    QString cached(const QString &name) const { return manager->cachePathFor(name); }
    QString cachedFile(const QString &name) const { return QFileInfo(cached(name)).fileName(); }

    // Runs one tap to its end, download and conversion included. Do not use it while holdDecodes
    // is set: it waits for a reply that only the blocked test could give. The address is built
    // from the last segment of the name.
    void toggle(const QString &fileName, const QString &key, const QString &localPath = {})
    {
        QCoro::waitFor(manager->toggle(fileName, key, localPath, voiceUrl(QFileInfo(fileName).fileName())));
    }

    // Checked after every step: "<currentKey>|<failedKey>|p<playing>l<loading>c<completed>".
    QString state() const
    {
        // "-" stands for no key, so "A|-|p1l0c0" reads: A is current, nothing failed, playing, not
        // loading, not completed.
        return manager->currentKey().value_or(QStringLiteral("-")) + QLatin1Char('|')
            + manager->failedKey().value_or(QStringLiteral("-")) + QStringLiteral("|p%1l%2c%3")
                  .arg(int(manager->playing()))
                  .arg(int(manager->loading()))
                  .arg(int(manager->completed()));
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        windows = std::make_unique<WindowManager>();
        main = windows->createMainWindow();
        files = std::make_unique<FakeFileServer>();
        QVERIFY(files->listen());
        answers.clear();
        hostCalls.clear();
        heldDecodes.clear();
        holdDecodes = false;
        logLines.clear();
        // The sink captures this test object, so cleanup() has to remove it again.
        qv::log::setSink([this](const QString &line) { logLines << line; });
        main->engine()->setMethodCallHandler(VoiceRecorderChannel::channelName(), [this](const MethodCall &call,
                                                                                          MethodReply reply) {
            // Recorded before any answer is chosen, so calls that fail or are held are listed too.
            hostCalls << call.method + QLatin1Char(' ') + call.arguments.toString();
            // A scripted answer comes first and beats holdDecodes; clearing answers brings the
            // default conversion back.
            if (answers.contains(call.method)) {
                reply(answers.value(call.method));
            } else if (call.method == u"decodeAmrToWav") {
                // Only a name is answered, no such file is written; the fake player never opens
                // it.
                const QString wav = call.arguments.toString() + QStringLiteral(".wav");
                if (holdDecodes)
                    heldDecodes.append({wav, reply});
                else
                    reply(MethodResult::success(wav));
            } else {
                // Other methods succeed with an empty result.
                reply(MethodResult::success());
            }
        });
        manager = std::make_unique<VoicePlayerManager>(
            [this] {
                auto player = std::make_unique<FakeVoicePlayer>();
                // The pointer is taken before the return hands ownership over.
                fake = player.get();
                return player;
            },
            dir->filePath(QStringLiteral("voice_cache")));
    }

    void cleanup()
    {
        // The manager goes first because it owns the player and works with the windows and the
        // file server; the temporary directory goes last, once its users are gone.
        manager.reset();
        fake = nullptr;
        qv::log::setSink(nullptr);
        files.reset();
        windows.reset();
        dir.reset();
    }

    // Each row scripts one host answer and the text the channel should read from it. Missing or
    // wrongly typed values are not errors: they turn into empty text or 0.
    void channelReplies_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("read"); // what the operation gives, as text
        QTest::newRow("stop: full map") << "stop"
                                        << QVariant(QVariantMap{{"path", "/v/3000_ab.amr"}, {"fileName", "3000_ab.amr"},
                                                                {"durationMs", 3000}})
                                        << "/v/3000_ab.amr|3000_ab.amr|3000";
        QTest::newRow("stop: none") << "stop" << QVariant() << "||0";
        QTest::newRow("stop: empty map") << "stop" << QVariant(QVariantMap{}) << "||0";
        // The fraction is cut, not rounded: 1500.9 gives 1500, not 1501.
        QTest::newRow("stop: duration as double") << "stop" << QVariant(QVariantMap{{"durationMs", 1500.9}}) << "||1500";
        // QVariant could turn the text "1500" into a number, yet it must count as missing.
        QTest::newRow("stop: duration as text") << "stop" << QVariant(QVariantMap{{"durationMs", "1500"}}) << "||0";
        // Likewise a number or a bool must not be turned into text for path or file name.
        QTest::newRow("stop: path not text") << "stop" << QVariant(QVariantMap{{"path", 5}, {"fileName", true}}) << "||0";
        QTest::newRow("level") << "level" << QVariant(0.25) << "0.25";
        QTest::newRow("level: none") << "level" << QVariant() << "0";
        // A whole number is accepted where a fraction is usual.
        QTest::newRow("level: int") << "level" << QVariant(1) << "1";
        QTest::newRow("decode") << "decodeAmrToWav" << QVariant("/v/a.amr.wav") << "/v/a.amr.wav";
        QTest::newRow("decode: none") << "decodeAmrToWav" << QVariant() << "";
    }

    void channelReplies()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, answer);
        QFETCH(QString, read);
        answers.insert(method, MethodResult::success(answer));
        QString got;
        if (method == u"stop") {
            // ok() must hold for the malformed rows as well, since the host did answer; only the
            // fields fall back.
            const auto r = QCoro::waitFor(VoiceRecorderChannel::stop());
            QVERIFY(r.ok());
            got = r.value.path + '|' + r.value.fileName + '|' + QString::number(r.value.durationMs);
        } else if (method == u"level") {
            const auto r = QCoro::waitFor(VoiceRecorderChannel::level());
            QVERIFY(r.ok());
            got = QString::number(r.value);
        } else {
            const auto r = QCoro::waitFor(VoiceRecorderChannel::decodeAmrToWav(QStringLiteral("/v/a.amr")));
            QVERIFY(r.ok());
            got = r.value;
            // The path travels as the bare argument, not inside a map.
            QCOMPARE(hostCalls, QStringList{"decodeAmrToWav /v/a.amr"});
        }
        QCOMPARE(got, read);
    }

    // Host errors reach the caller with their code and message.
    void channelErrors()
    {
        answers.insert("start", MethodResult::error("voice_start", "麦克风权限未授予"));
        answers.insert("stop", MethodResult::error("voice_stop", "录音时间太短"));
        answers.insert("decodeAmrToWav", MethodResult::error("voice_decode", "AMR 解码失败"));
        const auto started = QCoro::waitFor(VoiceRecorderChannel::start());
        // start() returns an optional failure, so a value here means it went wrong; cancel() below
        // reads the other way, with empty meaning success.
        QVERIFY(started);
        QCOMPARE(started->errorCode(), QStringLiteral("voice_start"));
        QCOMPARE(started->errorMessage(), QStringLiteral("麦克风权限未授予"));
        const auto stopped = QCoro::waitFor(VoiceRecorderChannel::stop());
        QCOMPARE(stopped.failure->errorMessage(), QStringLiteral("录音时间太短"));
        // A failed stop still carries a value, left at its defaults.
        QCOMPARE(stopped.value.durationMs, 0);
        const auto decoded = QCoro::waitFor(VoiceRecorderChannel::decodeAmrToWav("/x.amr"));
        QCOMPARE(VoiceRecorderChannel::describe(*decoded.failure), QStringLiteral("voice_decode: AMR 解码失败"));
        QVERIFY(!QCoro::waitFor(VoiceRecorderChannel::cancel()));

        // Without a handler the call must come back as a missing channel instead of waiting for a
        // reply.
        main->engine()->setMethodCallHandler(VoiceRecorderChannel::channelName(), nullptr);
        QCOMPARE(QCoro::waitFor(VoiceRecorderChannel::level()).failure->kind(), MethodResult::Kind::MissingChannel);
        // cleanup() resets windows again, which does nothing on an empty pointer.
        windows.reset(); // no main window at all
        QCOMPARE(QCoro::waitFor(VoiceRecorderChannel::start())->kind(), MethodResult::Kind::MissingChannel);
    }

    // Pause, resume, switch to another message, restart after the end.
    void toggleTable()
    {
        writeFile(local("1000_a.amr"), "A");
        writeFile(local("2000_b.amr"), "B");
        QSignalSpy changes(manager.get(), &VoicePlayerManager::changed);
        // A step is either a tap on the message named by key or, when key is null, an event fired
        // on the fake player.
        struct Step
        {
            const char *key;
            void (FakeVoicePlayer::*event)();
            const char *call;  // the player's last call after the step
            const char *state; // state() after the step
        };
        const Step steps[] = {
            {"A", nullptr, "open 1000_a.amr.wav", "A|-|p1l0c0"},
            {"A", nullptr, "pause", "A|-|p0l0c0"},           // tap while playing: pause
            {"A", nullptr, "play", "A|-|p1l0c0"},            // tap while paused: resume
            {"B", nullptr, "open 2000_b.amr.wav", "B|-|p1l0c0"}, // another message: switch
            {nullptr, &FakeVoicePlayer::finish, "open 2000_b.amr.wav", "B|-|p0l0c1"},
            {"B", nullptr, "open 2000_b.amr.wav", "B|-|p1l0c0"}, // after the end: from the start
        };
        for (const Step &s : steps) {
            if (s.key)
                toggle(QString::fromLatin1(s.key) == u"A" ? "1000_a.amr" : "2000_b.amr", s.key,
                       local(QString::fromLatin1(s.key) == u"A" ? "1000_a.amr" : "2000_b.amr"));
            else
                (fake->*s.event)();
            // After finish() the expected call is still the earlier "open", which shows that the
            // manager sends the player nothing when a clip ends.
            QCOMPARE(fake->calls.last(), QString::fromLatin1(s.call));
            QCOMPARE(state(), QString::fromLatin1(s.state));
        }
        // One open for the switch to B and one for the restart after its end.
        QCOMPARE(fake->calls.count(QStringLiteral("open 2000_b.amr.wav")), 2);
        // finish() reported 2000, so reopening the clip has to set the position back.
        QCOMPARE(manager->positionMs(), 0);
        QCOMPARE(files->requestCount(), 0); // local files: nothing downloaded
        // At least one change per step; the exact number is left open because a step may signal
        // several.
        QVERIFY(changes.size() >= 6);

        manager->stop();
        QCOMPARE(fake->calls.last(), QStringLiteral("stop"));
        QCOMPARE(state(), QStringLiteral("-|-|p0l0c0"));
        const int before = int(changes.size());
        manager->stop(); // nothing to stop: no change
        QCOMPARE(changes.size(), before);
    }

    // A received clip is fetched once; a zero-length cached copy is fetched again.
    void downloadOnce()
    {
        files->serve(QStringLiteral("BinaryDownloader"), {{"file_name", "3000_c.amr"}}, "AMRDATA");
        // No local path is given, so the clip has to come from the server.
        toggle("3000_c.amr", "C");
        QCOMPARE(fake->calls.last(), "open " + cachedFile("3000_c.amr") + ".wav");
        // The host converts the cached copy, under its digest name.
        QCOMPARE(hostCalls, QStringList{"decodeAmrToWav " + cached("3000_c.amr")});
        QFile c(cached("3000_c.amr"));
        QVERIFY(c.open(QIODevice::ReadOnly));
        QCOMPARE(c.readAll(), QByteArray("AMRDATA"));
        c.close();
        QCOMPARE(files->requestCount(), 1);
        // The request for a clip must not carry the login header.
        QVERIFY(!files->requests().first().hasHeader("authorization"));
        // The clip is the only file left: no temporary download remains beside it.
        QCOMPARE(QDir(manager->voiceCacheDir()).entryList(QDir::Files), QStringList{cachedFile("3000_c.amr")});

        // Without this stop the next tap on C would pause the playing clip instead of opening it
        // again.
        manager->stop();
        toggle("3000_c.amr", "C");
        QCOMPARE(files->requestCount(), 1);

        // Leaves the file in place but empty, so a check for existence alone would wrongly accept
        // it.
        writeFile(cached("3000_c.amr"), QByteArray());
        manager->stop();
        toggle("3000_c.amr", "C");
        QCOMPARE(files->requestCount(), 2);
        // An outgoing clip whose own file is gone is fetched like a received one.
        manager->stop();
        toggle("3000_c.amr", "C", local("gone.amr"));
        // The opened name comes from the cache, not from "gone.amr".
        QCOMPARE(fake->calls.last(), "open " + cachedFile("3000_c.amr") + ".wav");
    }

    // A 404 marks the message failed and logs why; the next tap tries again.
    void retryAfter404()
    {
        files->route(QStringLiteral("BinaryDownloader"), {}, {.status = 404, .body = "no"});
        toggle("4000_d.amr", "D");
        // The message stays current while marked failed, so both keys read D.
        QCOMPARE(state(), QStringLiteral("D|D|p0l0c0"));
        QVERIFY(fake->calls.isEmpty());
        QVERIFY(logLines.contains(QStringLiteral("VoicePlayerManager open failed: 语音下载失败 HTTP 404")));
        QVERIFY(QDir(manager->voiceCacheDir()).entryList(QDir::Files).isEmpty()); // no partial file
        // With nothing downloaded, the conversion is not even tried.
        QVERIFY(hostCalls.isEmpty());

        files->serve(QStringLiteral("BinaryDownloader"), {}, "AMR");
        toggle("4000_d.amr", "D");
        QCOMPARE(fake->calls, QStringList{"open " + cachedFile("4000_d.amr") + ".wav"});
        // The successful second tap clears the failed key.
        QCOMPARE(state(), QStringLiteral("D|-|p1l0c0"));
    }

    // A body longer than a voice message of 60 s is refused and not kept.
    void oversizedDownloadRefused()
    {
        // The limit is inclusive: one byte more is refused here, and exactly kMaxVoiceBytes is
        // accepted below.
        files->serve(QStringLiteral("BinaryDownloader"), {}, QByteArray(VoicePlayerManager::kMaxVoiceBytes + 1, 'x'));
        toggle("6000_f.amr", "F");
        QCOMPARE(manager->failedKey(), std::optional<QString>("F"));
        QVERIFY(hostCalls.isEmpty());
        QVERIFY(QDir(manager->voiceCacheDir()).entryList(QDir::Files).isEmpty());
        files->serve(QStringLiteral("BinaryDownloader"), {}, QByteArray(VoicePlayerManager::kMaxVoiceBytes, 'x'));
        toggle("6000_f.amr", "F");
        QCOMPARE(manager->failedKey(), std::nullopt);
    }

    // A cut download never becomes the cached clip, whether the network
    // layer reports the early close or ends the reply as if it were whole.
    void cutDownload_data()
    {
        QTest::addColumn<bool>("reported");
        QTest::newRow("closed early, reported") << true;
        QTest::newRow("ended without an error") << false;
    }

    void cutDownload()
    {
        QFETCH(bool, reported);
        // Only 100 bytes arrive where 4000 are announced, and no error is raised, so the length is
        // the only sign of the cut.
        ShortBodyNetwork cut(QByteArray(100, 'x'), 4000);
        // Here the server itself drops the connection after 100 of 4000 bytes, which the network
        // layer reports.
        if (reported)
            files->route(QStringLiteral("BinaryDownloader"), {}, {.status = 200, .body = QByteArray(4000, 'x'), .dropAfter = 100});
        else
            manager->setNetwork(&cut);
        toggle("5000_e.amr", "E");
        QCOMPARE(manager->failedKey(), std::optional<QString>("E"));
        QVERIFY(hostCalls.isEmpty());
        QVERIFY(QDir(manager->voiceCacheDir()).entryList(QDir::Files).isEmpty());
        // The rest concerns the replaced network only, which the reported case never installs.
        if (reported)
            return;
        QCOMPARE(logLines.last(), QStringLiteral("VoicePlayerManager open failed: 语音下载失败：文件不完整"));
        // The whole body, announced as such, is kept.
        cut.body = QByteArray(4000, 'x');
        toggle("5000_e.amr", "E");
        QCOMPARE(manager->failedKey(), std::nullopt);
        QCOMPARE(QFileInfo(cached("5000_e.amr")).size(), 4000);
        // One request per tap: a cut download is not repeated on its own.
        QCOMPARE(cut.requestCount(), 2);
    }

    void conversionAndPlayerErrors()
    {
        writeFile(local("1000_a.amr"), "A");
        answers.insert("decodeAmrToWav", MethodResult::error("voice_decode", "AMR 解码失败"));
        toggle("1000_a.amr", "A", local("1000_a.amr"));
        QCOMPARE(state(), QStringLiteral("A|A|p0l0c0"));
        // The log line joins host code and message with a colon, the form
        // VoiceRecorderChannel::describe() gives.
        QVERIFY(logLines.contains(QStringLiteral("VoicePlayerManager open failed: voice_decode: AMR 解码失败")));
        QVERIFY(fake->calls.isEmpty());

        answers.clear();
        toggle("1000_a.amr", "A", local("1000_a.amr"));
        QCOMPARE(state(), QStringLiteral("A|-|p1l0c0"));
        // An empty text must not count as a failure; the clip plays on.
        emit fake->errorText(QString()); // empty: ignored
        QCOMPARE(state(), QStringLiteral("A|-|p1l0c0"));
        emit fake->errorText(QStringLiteral("decoder gone"));
        // The fake emits only the text and does not report a stop, so the manager must show "not
        // playing" because of the error itself.
        QCOMPARE(state(), QStringLiteral("A|A|p0l0c0"));
        toggle("1000_a.amr", "A", local("1000_a.amr")); // a failed message restarts
        // Two opens, from the good start and from this tap: on a failed message a tap neither
        // pauses nor resumes.
        QCOMPARE(fake->calls.count(QStringLiteral("open 1000_a.amr.wav")), 2);
        manager->stop();
        QCOMPARE(state(), QStringLiteral("-|-|p0l0c0"));
    }

    // The last tap wins: a start whose conversion ends late never opens its file.
    void staleStartNeverOpens()
    {
        writeFile(local("1000_a.amr"), "A");
        writeFile(local("2000_b.amr"), "B");
        holdDecodes = true;
        // Calls the manager directly, as the toggle() helper would block on the held conversion.
        // The address is empty because the local file exists.
        auto first = manager->toggle("1000_a.amr", "A", local("1000_a.amr"), {});
        // Waiting for A's request before tapping B fixes the order: entry 0 is A, entry 1 is B.
        QTRY_COMPARE(heldDecodes.size(), 1);
        auto second = manager->toggle("2000_b.amr", "B", local("2000_b.amr"), {});
        QTRY_COMPARE(heldDecodes.size(), 2);
        // B is current and loading although A's conversion is still open.
        QCOMPARE(state(), QStringLiteral("B|-|p0l1c0"));
        // Answered in reverse: B starts playing first, then A's late success arrives and must be
        // dropped.
        heldDecodes[1].second(MethodResult::success(heldDecodes[1].first));
        QCoro::waitFor(std::move(second));
        heldDecodes[0].second(MethodResult::success(heldDecodes[0].first));
        QCoro::waitFor(std::move(first));
        QCOMPARE(fake->calls, QStringList{"open 2000_b.amr.wav"});
        QCOMPARE(state(), QStringLiteral("B|-|p1l0c0"));

        // A stop during the conversion: nothing opens, also when it fails late.
        heldDecodes.clear();
        manager->stop();
        auto third = manager->toggle("1000_a.amr", "A", local("1000_a.amr"), {});
        QTRY_COMPARE(heldDecodes.size(), 1);
        // Stops while A's conversion is pending, so the late error below belongs to a start that
        // no longer counts and must not set the failed key.
        manager->stop();
        heldDecodes[0].second(MethodResult::error("voice_decode", "AMR 解码失败"));
        QCoro::waitFor(std::move(third));
        QCOMPARE(fake->calls.last(), QStringLiteral("stop"));
        QCOMPARE(state(), QStringLiteral("-|-|p0l0c0"));
    }

    void refusedFileNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("sameAs"); // the name whose cache file it shares; empty: refused
        QTest::newRow("plain") << "1000_a.amr" << "1000_a.amr";
        QTest::newRow("last segment taken") << "up/dir/1000_a.amr" << "1000_a.amr";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("ends in a slash") << "dir/" << "";
        QTest::newRow("dot") << "." << "";
        // The last segment counts, and here it is "..", which is refused like a lone dot.
        QTest::newRow("dot dot") << "a/.." << "";
        // A backslash refuses the whole name; it is not treated as a separator with "x.amr" taken
        // from the end.
        QTest::newRow("backslash") << "..\\..\\x.amr" << "";
    }

    void refusedFileNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, sameAs);
        const QString path = manager->cachePathFor(fileName);
        if (!sameAs.isEmpty()) {
            // "<voice cache>/<32 hex digits>.amr": no name a peer picks.
            QCOMPARE(path, manager->cachePathFor(sameAs));
            QCOMPARE(QFileInfo(path).path(), manager->voiceCacheDir());
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.amr$")).match(QFileInfo(path).fileName()).hasMatch());
            return;
        }
        // An empty path is how a refused name is reported, so callers must check for it before
        // touching the disk.
        QVERIFY(path.isEmpty());
        toggle(fileName, "K");
        QCOMPARE(manager->failedKey(), std::optional<QString>("K"));
        // The tap fails before any work: no request is sent and the host is not called.
        QCOMPARE(files->requestCount(), 0);
        QVERIFY(hostCalls.isEmpty());
    }
};

QV_TEST_MAIN(TestVoicePlayer)

} // namespace tst_voice_player

#include "tst_voice_player.moc"

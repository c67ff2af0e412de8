/*
 * Checks how queued tracking events are stored, uploaded in batches, and then removed or kept for
 * another try. Events go through put into a box on disk; a trigger then hands them as JSON to the
 * uploader passed to initialize, which here is a recorder that keeps each batch and can be told to
 * fail. Triggers are a direct scheduleUpload call, a regained connection and a timer. Calling
 * initialize also leads to an upload by itself, so tests that count batches exactly wait for it to
 * end and clear the recorder before queueing events.
 */
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/hive/box.h"
#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/hive/track_event_manager.h"
#include "app/wallet/services/hive/track_event_model.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace tst_track_event_queue {

using namespace qv::wallet;

namespace {

// Held by shared_ptr in the test and in the uploader, so an upload still running keeps it alive.
// Setting fail makes the following uploads throw.
struct Recorder
{
    QList<QList<Json>> batches;
    bool fail = false;
};

// Takes its parameters by value because a coroutine copies them into its own frame; references
// could dangle once the caller has returned.
QCoro::Task<void> recordBatch(std::shared_ptr<Recorder> recorder, QList<Json> items)
{
    // Recorded before the failure check, so refused batches are counted as well.
    recorder->batches.append(items);
    if (recorder->fail)
        throw std::runtime_error("upload refused");
    // This keyword is what makes the function a coroutine, so that the exception above reaches
    // whoever awaits the task instead of leaving the call directly.
    co_return;
}

TrackEventManager::Uploader uploaderFor(const std::shared_ptr<Recorder> &recorder)
{
    // The lambda is not a coroutine itself but passes its capture on as an argument. Captures of a
    // coroutine lambda live in the lambda object and not in the coroutine frame.
    return [recorder](QList<Json> items) { return recordBatch(recorder, std::move(items)); };
}

} // namespace

class TestTrackEventQueue : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoxEngine> m_engine;
    std::unique_ptr<TrackEventManager> m_manager;
    std::unique_ptr<Connectivity> m_connectivity;
    std::shared_ptr<Recorder> m_recorder;

    // Valid only while m_manager has a box; a disabled manager returns null instead.
    Box &box() { return *m_manager->box(); }

    // Names are padded to two digits (e00, e01, ...), so their text order matches the order of
    // queueing for up to 100 events.
    void putMany(int count)
    {
        for (int i = 0; i < count; ++i)
            m_manager->put(QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0')), Json{{"i", i}});
    }
    // Blocks until the upload task has finished, so the box can be checked right after the call.
    void upload() { QCoro::waitFor(m_manager->scheduleUpload()); }
    // Counts what an upload would still hand over: events not yet marked as uploaded and below the
    // retry limit.
    int pending()
    {
        int n = 0;
        for (const TrackEventModel &r : box().records<TrackEventModel>())
            n += !r.isUploaded && r.retryCount < TrackEventManager::kMaxRetries;
        return n;
    }

private slots:
    // Runs before each test and each data row, so no events carry over from one to the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_engine = std::make_unique<BoxEngine>();
        m_engine->init(m_dir->path());
        auto manager = TrackEventManager::init(*m_engine);
        QVERIFY2(manager, qPrintable(manager.error()));
        m_manager = std::move(manager).value();
        // Starts connected; tests that need to be offline switch the kind to "none" themselves.
        m_connectivity = Connectivity::manual(QStringLiteral("wifi"));
        m_recorder = std::make_shared<Recorder>();
    }
    void cleanup()
    {
        // The manager goes before the engine whose box it uses. The directory and the connectivity
        // object stay until the next init replaces them, so they outlive both.
        m_manager.reset();
        m_engine.reset();
    }

    void queuedEventShape()
    {
        m_manager->put(QStringLiteral("create_wallet"), Json{{"chainType", "evm"}, {"chainid", "1"}});
        QCOMPARE(box().size(), 1);
        // The key is the event name, a dash and the creation time in milliseconds, the same time
        // that is stored in the record.
        const QString id = box().keys().first();
        QVERIFY(id.startsWith(QStringLiteral("create_wallet-")));
        const auto r = box().getRecord<TrackEventModel>(id);
        QVERIFY(r);
        QCOMPARE(id, QStringLiteral("create_wallet-%1").arg(r->timestamp.toMSecsSinceEpoch()));
        QCOMPARE(r->isUploaded, false);
        QCOMPARE(r->retryCount, 0);

        m_manager->initialize(*m_connectivity, uploaderFor(m_recorder));
        QTRY_COMPARE(m_recorder->batches.size(), 1);
        const Json item = m_recorder->batches[0].value(0);
        QStringList keys;
        for (auto it = item.begin(); it != item.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        // The order of the keys is compared too, and it is not alphabetical, so the JSON type has
        // to keep insertion order.
        QCOMPARE(keys, (QStringList{QStringLiteral("event"), QStringLiteral("params"), QStringLiteral("timestamp"),
                                    QStringLiteral("date"), QStringLiteral("retry_count")}));
        QCOMPARE(item["params"].dump(), std::string(R"({"chainType":"evm","chainid":"1"})"));
        // Timestamp and date are one instant in two forms, milliseconds since the epoch and ISO
        // text with milliseconds.
        QCOMPARE(item["timestamp"].get<qint64>(), r->timestamp.toMSecsSinceEpoch());
        QCOMPARE(QDateTime::fromString(QString::fromStdString(item["date"].get<std::string>()), Qt::ISODateWithMs),
                 r->timestamp);
        // Removal comes after the uploader has returned, so it has to be waited for.
        QTRY_COMPARE(box().size(), 0);
    }

    // A batch smaller than 50 clears the whole box; a full batch marks and
    // deletes its own 50 and leaves the rest for the next trigger.
    void batches_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("leftAfterFirst");
        QTest::newRow("3 events") << 3 << 0;
        QTest::newRow("60 events") << 60 << 10;
        // Exactly one full batch: it takes the path that deletes its own 50 events, and nothing is
        // left over.
        QTest::newRow("50 events") << 50 << 0;
    }
    void batches()
    {
        QFETCH(int, queued);
        QFETCH(int, leftAfterFirst);
        // The interval of one hour keeps the timer out of the test, so only the explicit uploads
        // count.
        m_manager->initialize(*m_connectivity, uploaderFor(m_recorder), std::chrono::hours(1));
        QTRY_VERIFY(!m_manager->isUploading());
        m_recorder->batches.clear();
        putMany(queued);
        upload();
        QCOMPARE(m_recorder->batches.size(), 1);
        // With 60 queued events the first batch is min(60, 50) = 50.
        QCOMPARE(int(m_recorder->batches[0].size()), std::min(queued, TrackEventManager::kBatchSize));
        QCOMPARE(m_recorder->batches[0][0]["event"].get<std::string>(), std::string("e00"));
        QCOMPARE(box().size(), leftAfterFirst);
        if (leftAfterFirst > 0) {
            // e00 to e49 have gone, so the oldest one left is e50; the remaining ten form a small
            // batch that empties the box.
            QCOMPARE(box().getRecord<TrackEventModel>(box().keys().first())->event, QStringLiteral("e50"));
            upload();
            QCOMPARE(box().size(), 0);
        }
    }

    // Failed uploads raise the retry count of the batch; at 3 an event is no
    // longer handed over, and a later small batch's clear removes it.
    void failuresCountRetries()
    {
        m_manager->initialize(*m_connectivity, uploaderFor(m_recorder), std::chrono::hours(1));
        QTRY_VERIFY(!m_manager->isUploading());
        m_recorder->batches.clear();
        m_recorder->fail = true;
        putMany(2);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            upload();
            QCOMPARE(m_recorder->batches.size(), attempt);
            // The item carries the count from before the attempt, so the three uploads send 0, 1
            // and 2 while the stored records move on to 1, 2 and 3.
            QCOMPARE(m_recorder->batches.last().value(0)["retry_count"].get<qint64>(), attempt - 1);
            for (const TrackEventModel &r : box().records<TrackEventModel>())
                QCOMPARE(r.retryCount, attempt);
        }
        QCOMPARE(pending(), 0);
        upload(); // nothing pending: nothing handed over
        QCOMPARE(m_recorder->batches.size(), 3);
        // Events that have used up their retries stay stored until a later successful upload
        // clears them.
        QCOMPARE(box().size(), 2);

        m_recorder->fail = false;
        m_manager->put(QStringLiteral("fresh"), Json::object());
        upload();
        // The box holds three events but only the new one is handed over. As a batch of one is
        // below 50, its success clears the two exhausted events as well.
        QCOMPARE(m_recorder->batches.last().size(), 1);
        QCOMPARE(m_recorder->batches.last()[0]["event"].get<std::string>(), std::string("fresh"));
        QCOMPARE(box().size(), 0);
    }

    void offlineTriggerLeavesBox()
    {
        // Set before initialize, so the upload that initialize starts finds no connection either.
        m_connectivity->setKind(QStringLiteral("none"));
        m_manager->initialize(*m_connectivity, uploaderFor(m_recorder), std::chrono::hours(1));
        putMany(3);
        upload();
        QCOMPARE(m_recorder->batches.size(), 0);
        QCOMPARE(box().size(), 3);
    }

    void connectivityRegainedUploads()
    {
        m_connectivity->setKind(QStringLiteral("none"));
        m_manager->initialize(*m_connectivity, uploaderFor(m_recorder), std::chrono::hours(1));
        putMany(3);
        m_connectivity->setKind(QStringLiteral("none")); // no change
        // Runs the event loop for a moment, so that an upload started by mistake would have time
        // to show up.
        QTest::qWait(20);
        QCOMPARE(m_recorder->batches.size(), 0);
        m_connectivity->setKind(QStringLiteral("ethernet"));
        QTRY_COMPARE(m_recorder->batches.size(), 1);
        // A small batch clears the whole box, so the next event must not be put before that clear
        // is over or it would be deleted too.
        QTRY_COMPARE(box().size(), 0);

        putMany(1);
        m_connectivity->setKind(QStringLiteral("none"));
        QTest::qWait(20);
        // Neither queueing an event nor losing the connection triggers an upload.
        QCOMPARE(m_recorder->batches.size(), 1);
        m_connectivity->setKind(QStringLiteral("wifi"));
        QTRY_COMPARE(m_recorder->batches.size(), 2);
    }

    void periodicTrigger()
    {
        m_manager->initialize(*m_connectivity, uploaderFor(m_recorder), std::chrono::milliseconds(30));
        QTRY_VERIFY(!m_manager->isUploading());
        // Queued after the first upload has ended, so it takes a timer tick to send these events.
        putMany(2);
        QTRY_COMPARE(box().size(), 0);
        // Only a lower bound, as the number of batches depends on when the timer fires.
        QVERIFY(m_recorder->batches.size() >= 1);
    }

    // A manager without a box ignores put and starts no uploads, even though it has a working
    // uploader and a connection. The wait of 40 ms spans several of its 10 ms intervals.
    void withoutBoxNothingHappens()
    {
        auto disabled = TrackEventManager::disabled();
        disabled->put(QStringLiteral("create_wallet"), Json::object());
        disabled->initialize(*m_connectivity, uploaderFor(m_recorder), std::chrono::milliseconds(10));
        QTest::qWait(40);
        QCOMPARE(m_recorder->batches.size(), 0);
        QVERIFY(!disabled->box());
    }
};

QV_TEST_GUILESS_MAIN(TestTrackEventQueue)

} // namespace tst_track_event_queue

#include "tst_track_event_queue.moc"

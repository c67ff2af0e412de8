/*
 * Queues analytics events in a box and hands them in batches to an uploader callback. put() writes
 * a record; initialize() connects the start, connectivity and timer triggers, which all pass
 * through scheduleUpload() to upload(). That coroutine gathers pending events, awaits the
 * uploader, then deletes what was sent or raises the retry counts. m_uploading keeps two uploads
 * from overlapping, and a null box disables the whole queue.
 */
#include "app/wallet/services/hive/track_event_manager.h"

#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/hive/box_type_ids.h"
#include "app/wallet/services/hive/track_event_model.h"
#include "platform/log.h"

#include <QDateTime>

#include <stdexcept>

namespace qv::wallet {

Result<std::unique_ptr<TrackEventManager>> TrackEventManager::init(BoxEngine &engine)
{
    if (!engine.isRegistered(boxtype::TrackEventModel))
        engine.registerAllAdapters();
    const Result<Box *> box = engine.openBox(kBoxName.toString());
    if (!box)
        return fail(box.error());
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<TrackEventManager>(new TrackEventManager(box.value()));
}

std::unique_ptr<TrackEventManager> TrackEventManager::disabled()
{
    return std::unique_ptr<TrackEventManager>(new TrackEventManager(nullptr));
}

TrackEventManager::~TrackEventManager() = default;

void TrackEventManager::put(const QString &event, const Json &params)
{
    if (!m_box)
        return;
    TrackEventModel record;
    record.event = event;
    // Params are read back only as a map, so anything but an object is replaced by an empty one
    // here.
    record.params = params.is_object() ? params : Json::object();
    record.timestamp = QDateTime::currentDateTime();
    // The key uses the record's own timestamp, so the two agree.
    const QString id = event + u'-' + QString::number(record.timestamp.toMSecsSinceEpoch());
    if (const Status stored = m_box->putRecord(id, record); !stored)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("track event not stored: ") + event, stored.error());
}

// Call it once per manager: each call adds another set of connections.
void TrackEventManager::initialize(Connectivity &connectivity, Uploader uploader,
                                   std::chrono::milliseconds interval)
{
    if (!m_box)
        return;
    // Both must be set before the first trigger(), because scheduleUpload() returns at once
    // without connectivity.
    m_connectivity = &connectivity;
    m_uploader = std::move(uploader);
    trigger();
    // Connectivity reports only real changes; a change to a connected kind
    // (back from "none", or to another medium) starts an upload.
    connect(&connectivity, &Connectivity::changed, this, [this](const QString &kind) {
        if (kind != Connectivity::kNone)
            trigger();
    });
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &TrackEventManager::trigger);
    m_timer.start();
}

void TrackEventManager::trigger()
{
    // The task runs to its end on its own; the manager's guard keeps it safe.
    scheduleUpload();
}

QCoro::Task<void> TrackEventManager::scheduleUpload()
{
    // m_connectivity is a QPointer and turns null if the object is destroyed, so a late timer tick
    // ends here.
    if (!m_connectivity || !m_connectivity->isConnected())
        co_return;
    co_await upload();
}

Json TrackEventManager::uploadItem(const QString &event, const Json &params, const QDateTime &timestamp,
                                   qint64 retryCount)
{
    Json item = Json::object();
    item["event"] = event.toStdString();
    item["params"] = params;
    item["timestamp"] = timestamp.toMSecsSinceEpoch();
    item["date"] = timestamp.toString(Qt::ISODateWithMs).toStdString();
    // This is the count of failed tries before this one, so a first upload carries 0.
    item["retry_count"] = retryCount;
    return item;
}

QCoro::Task<void> TrackEventManager::upload()
{
    // A trigger that fires during a running upload is dropped, not queued; the events wait for a
    // later trigger.
    if (!m_box || m_uploading)
        co_return;
    m_uploading = true;
    // The manager may be destroyed while the uploader is awaited. After that point members may be
    // touched only if the guard is still set.
    QPointer<TrackEventManager> guard(this);
    Box *box = m_box;

    QStringList ids;
    QList<Json> items;
    for (const QString &key : box->keys()) {
        const std::optional<TrackEventModel> r = box->getRecord<TrackEventModel>(key);
        // With a limit of 3, an event is sent at counts 0, 1 and 2 and skipped from 3 on.
        if (!r || r->isUploaded || r->retryCount >= kMaxRetries)
            continue;
        ids.append(key);
        items.append(uploadItem(r->event, r->params.value_or(Json::object()), r->timestamp, r->retryCount));
        if (ids.size() == kBatchSize)
            break;
    }
    if (ids.isEmpty()) {
        m_uploading = false;
        co_return;
    }

    bool failed = false;
    QString why;
    try {
        if (m_uploader)
            co_await m_uploader(items);
        if (!guard)
            co_return;
        // Fewer than 50 ids means the scan ran through to the last key, so the whole box is
        // cleared, including entries skipped as uploaded or out of retries. A full batch may have
        // left others behind, so only its own entries are marked and removed.
        if (ids.size() < kBatchSize) {
            if (const Status cleared = box->clear(); !cleared)
                throw std::runtime_error(cleared.error().toStdString());
        } else {
            for (const QString &id : ids) {
                std::optional<TrackEventModel> r = box->getRecord<TrackEventModel>(id);
                if (!r)
                    continue;
                // Marking comes before any removal: if a removal fails halfway, the remaining
                // entries are already flagged and are not sent again.
                r->isUploaded = true;
                if (const Status marked = box->putRecord(id, *r); !marked)
                    throw std::runtime_error(marked.error().toStdString());
            }
            // Goes over all keys rather than the batch, which also sweeps up flagged entries left
            // by an earlier failed removal.
            for (const QString &key : box->keys()) {
                const std::optional<TrackEventModel> r = box->getRecord<TrackEventModel>(key);
                if (!r || !r->isUploaded)
                    continue;
                if (const Status removed = box->remove(key); !removed)
                    throw std::runtime_error(removed.error().toStdString());
            }
        }
    } catch (const std::exception &e) {
        failed = true;
        why = QString::fromUtf8(e.what());
    }
    // An exception from the uploader skips the check inside the try block, so the guard is tested
    // again before m_uploading is touched.
    if (!guard)
        co_return;
    if (failed) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Upload error: ") + why);
        // A failure while clearing or marking counts as a try as well, not just a failed upload.
        // Entries already removed are passed over.
        for (const QString &id : ids) {
            std::optional<TrackEventModel> r = box->getRecord<TrackEventModel>(id);
            if (!r)
                continue;
            r->retryCount += 1;
            (void)box->putRecord(id, *r);
        }
    }
    m_uploading = false;
}

} // namespace qv::wallet

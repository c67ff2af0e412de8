#pragma once

#include "app/core/json/json.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace qv::wallet {

class Box;
class BoxEngine;
class Connectivity;

// The analytics queue: events wait in the box "track_event" (or are dropped in
// windows that may not use boxes) and are handed in batches of 50 to the
// statistics operation at start, every 5 minutes and when connectivity
// returns, whenever the device is online. Main thread only.
class TrackEventManager : public QObject
{
    Q_OBJECT
public:
    static constexpr QStringView kBoxName = u"track_event";
    static constexpr int kBatchSize = 50;
    static constexpr int kMaxRetries = 3;
    static constexpr std::chrono::milliseconds kDefaultInterval{5 * 60 * 1000};

    // Takes one batch of upload items; an exception counts as a failed upload.
    using Uploader = std::function<QCoro::Task<void>(QList<Json>)>;

    // Registers all record adapters unless type id 0 already is, then opens the
    // box. Null (with `error`) when the box cannot be opened.
    static Result<std::unique_ptr<TrackEventManager>> init(BoxEngine &engine);
    static std::unique_ptr<TrackEventManager> disabled();
    ~TrackEventManager() override;

    Box *box() const { return m_box; }
    bool isUploading() const { return m_uploading; }

    // Queues an event under "<event>-<creation time in ms>"; without a box it
    // does nothing. A failed store is lost.
    void put(const QString &event, const Json &params);

    // Starts the triggers: an upload now, one on every change of connectivity
    // to a connected kind, and one every `interval`. Without a box it does nothing.
    void initialize(Connectivity &connectivity, Uploader uploader,
                    std::chrono::milliseconds interval = kDefaultInterval);

    // Uploads one batch if the device is connected (what every trigger does).
    QCoro::Task<void> scheduleUpload();
    // Uploads one batch (single flight).
    QCoro::Task<void> upload();

    // The upload item of one stored event.
    static Json uploadItem(const QString &event, const Json &params, const QDateTime &timestamp, qint64 retryCount);

private:
    explicit TrackEventManager(Box *box) : m_box(box) {}
    void trigger();

    Box *m_box;
    QPointer<Connectivity> m_connectivity;
    Uploader m_uploader;
    QTimer m_timer;
    bool m_uploading = false;
};

} // namespace qv::wallet

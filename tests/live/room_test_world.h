#pragma once

// The world of the room model tests: the development meeting service on a
// fresh database for each test, every request it receives recorded as
// "METHOD target", the meeting of one seeded room, and a way for a test to
// answer some requests itself (`intercept`) while the service answers the rest.

#include "app/live/meeting/meeting_api.h"
#include "tools/devserver/dev_meeting_service.h"

#include <QCoroTask>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace room_test {

inline const QString kAlice = QStringLiteral("100001"); // hosts the seeded voice room
inline const QString kBob = QStringLiteral("100002");   // hosts the seeded video room
inline const QString kCarol = QStringLiteral("100003");

template <typename T>
T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

class World
{
public:
    using Reply = FakeMeetingServer::Reply;
    using Request = FakeMeetingServer::Request;

    QTemporaryDir dir;
    std::unique_ptr<DevMeetingService> service;
    QStringList requests; // "METHOD target"
    MeetingSummary meeting;

    // Starts the service afresh and reads the meeting of `room`; false when either fails.
    bool start(QObject *context, const QString &room)
    {
        service.reset();
        requests.clear();
        QFile::remove(dir.filePath(QStringLiteral("dev.sqlite")));
        service = std::make_unique<DevMeetingService>();
        if (!service->start({.database = dir.filePath(QStringLiteral("dev.sqlite"))}))
            return false;
        service->server().keepRecords = true;
        QObject::connect(&service->server(), &FakeMeetingServer::requestReceived, context,
                         [this](const QByteArray &, const QString &) {
                             const auto &r = service->server().requests().last();
                             requests << QString::fromLatin1(r.method) + QLatin1Char(' ') + QString::fromUtf8(r.target);
                         });
        const auto detail = wait(MeetingApi(apiBase()).fetchMeetingDetail(room));
        if (!detail.meeting)
            return false;
        meeting = *detail.meeting;
        return true;
    }

    QString apiBase() const { return service->base() + QStringLiteral("/api"); }
    int count(const QString &request) const { return int(requests.count(request)); }

    // Requests `answer` gives a reply to get it; the others go to the handler before.
    void intercept(std::function<std::optional<Reply>(const Request &)> answer)
    {
        auto before = service->server().handler;
        service->server().handler = [before, answer](const Request &r) {
            if (std::optional<Reply> reply = answer(r))
                return *reply;
            return before(r);
        };
    }
    // The reply of the handler before, changed by `edit`.
    void rewrite(std::function<void(const Request &, Reply &)> edit)
    {
        auto before = service->server().handler;
        service->server().handler = [before, edit](const Request &r) {
            Reply reply = before(r);
            edit(r, reply);
            return reply;
        };
    }
};

} // namespace room_test

// What the development server reads from a client: the first byte picks the
// web API's HTTP requests or the IM link's frames; the rest is the byte stream,
// taken request by request (frame by frame) until it runs out or is refused.

#include "fuzz_input.h"

#include "fakes/fake_rest_server.h"
#include "tools/devserver/dev_im_input.h"

QV_FUZZ_TARGET(devserver_input)
{
    if (size == 0)
        return 0;
    QByteArray stream = qv::fuzz::bytes(data + 1, size - 1);
    if (data[0] & 1) {
        QByteArray body;
        while (DevImInput::takeFrame(stream, body) == DevImInput::Take::Frame) {
            const std::optional<Json> packet = qv::json::parse(body);
            if (!packet || !packet->is_object())
                continue;
            (void)DevImInput::packetType(*packet);
            (void)qv::json::integer(*packet, {"typeu"}, -1);
            (void)DevImInput::readRelay(qv::json::text(*packet, {"dataContent"}));
        }
        return 0;
    }
    for (;;) {
        const qsizetype before = stream.size();
        FakeRestServer::Request request;
        if (FakeRestServer::takeRequest(stream, request) != FakeRestServer::Take::Complete)
            break;
        // Every complete request uses up bytes: a stream always comes to an end.
        if (stream.size() >= before)
            __builtin_trap();
        (void)request.json();
        (void)FakeRestServer::parseMultipart(request);
    }
    return 0;
}

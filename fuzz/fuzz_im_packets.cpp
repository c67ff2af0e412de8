// One IM packet's text and the payloads carried in its dataContent.

#include "fuzz_input.h"

#include "app/im/protocol_factory.h"

QV_FUZZ_TARGET(im_packets)
{
    const QString text = qv::fuzz::text(data, size);
    (void)ProtocolFactory::parsePLoginInfoResponse(text);
    (void)ProtocolFactory::parsePErrorResponse(text);
    (void)ProtocolFactory::parsePKickoutInfo(text);
    const auto packet = ProtocolFactory::parseFromString(text);
    if (!packet)
        return 0;
    const std::string wire = packet->toWireText();
    // What we write reads back as the same packet.
    const auto again = ProtocolFactory::parseFromString(QString::fromStdString(wire));
    if (!again || again->toWireText() != wire)
        __builtin_trap();
    const QString content = packet->dataContent.value_or(QString());
    (void)ProtocolFactory::parsePLoginInfoResponse(content);
    (void)ProtocolFactory::parsePErrorResponse(content);
    (void)ProtocolFactory::parsePKickoutInfo(content);
    return 0;
}

// The IM link's byte stream: frames reassembled from chunks of any size, and
// each frame's body read as a packet.

#include "fuzz_input.h"

#include "app/im/frame_reader.h"
#include "app/im/protocol_factory.h"

QV_FUZZ_TARGET(im_frames)
{
    if (size == 0)
        return 0;
    // The first byte sets the chunk size the stream arrives in.
    const size_t chunk = size_t(data[0] % 64) + 1;
    FrameReader reader;
    for (size_t at = 1; at < size; at += chunk) {
        reader.append(qv::fuzz::bytes(data + at, std::min(chunk, size - at)));
        for (;;) {
            const FrameReader::Result r = reader.next();
            if (r.status == FrameReader::Status::NeedMore || r.status == FrameReader::Status::Invalid)
                break;
            if (r.status == FrameReader::Status::Frame) {
                if (const auto packet = ProtocolFactory::parseFromString(r.text))
                    (void)packet->toWireText();
            }
        }
    }
    return 0;
}

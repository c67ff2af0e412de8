// The wallet's box value encoding as read from a box file.

#include "fuzz_input.h"

#include "app/wallet/services/hive/box_codec.h"

QV_FUZZ_TARGET(box_codec)
{
    namespace codec = qv::wallet::boxcodec;
    const auto value = codec::decode(qv::fuzz::bytes(data, size));
    if (!value)
        return 0;
    // A value read is written back as bytes that read as a value again.
    if (!codec::decode(codec::encode(*value)))
        __builtin_trap();
    return 0;
}

/*
 * Computes CRC-32 from a table built at compile time and scans H.264 data for an IDR picture; the
 * two functions share no state.
 */
#include "lav_video_util.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto kCrcTable = makeCrcTable();

} // namespace

uint32_t video_slice_crc32(const uint8_t *data, size_t len)
{
    if (!data || len == 0)
        return 0;
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; ++i)
        c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

int h264_frame_contains_idr(const uint8_t *data, size_t len)
{
    if (!data || len == 0)
        return 0;
    // Covers data that begins with the NAL header itself, without a start code: 0x65 & 0x1F gives
    // 5.
    const bool firstIsIdr = (data[0] & 0x1F) == 5;
    if (len < 5)
        return firstIsIdr ? 1 : 0;
    for (size_t i = 0; i + 3 < len; ++i) {
        if (data[i] != 0 || data[i + 1] != 0)
            continue;
        // Index of the NAL header just after a 00 00 01 or 00 00 00 01 start code; a code with no
        // byte after it is skipped.
        size_t nal = 0;
        if (data[i + 2] == 1)
            nal = i + 3;
        else if (data[i + 2] == 0 && data[i + 3] == 1 && i + 4 < len)
            nal = i + 4;
        else
            continue;
        if ((data[nal] & 0x1F) == 5)
            return 1;
    }
    return firstIsIdr ? 1 : 0;
}

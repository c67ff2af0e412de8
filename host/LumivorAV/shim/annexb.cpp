/*
 * Locates NAL units between Annex-B start codes and builds such streams from bare or
 * length-prefixed units. split copies no payload: its offsets and sizes only mean something
 * together with the buffer that was passed in. fromLengthPrefixed writes through appendNal, so its
 * output has four-byte start codes.
 */
#include "annexb.h"

namespace lav::annexb {

bool startsWithStartCode(const uint8_t *data, size_t len)
{
    return (len >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1)
           || (len >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1);
}

std::vector<Nal> split(const uint8_t *data, size_t len)
{
    std::vector<Nal> out;
    if (!data || len < 4)
        return out;
    size_t i = 0;
    while (i + 3 <= len) {
        int sc = 0;
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            sc = 3;
        else if (i + 4 <= len && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1)
            sc = 4;
        if (!sc) {
            ++i;
            continue;
        }
        // A unit's size is known once the next start code is found. For 00 00 01 67 00 00 00 01 68
        // the units get offsets 3 and 8, both with size 1.
        if (!out.empty())
            out.back().size = i - out.back().offset;
        Nal nal;
        nal.offset = i + size_t(sc);
        nal.startCodeLength = sc;
        nal.type = nal.offset < len ? data[nal.offset] & 0x1F : 0;
        out.push_back(nal);
        i = nal.offset;
    }
    if (!out.empty())
        out.back().size = len - out.back().offset;
    std::erase_if(out, [](const Nal &n) { return n.size == 0; });
    return out;
}

void appendNal(std::vector<uint8_t> &out, const uint8_t *nal, size_t size)
{
    static const uint8_t kStart[] = {0, 0, 0, 1};
    out.insert(out.end(), kStart, kStart + 4);
    out.insert(out.end(), nal, nal + size);
}

std::vector<uint8_t> fromLengthPrefixed(const uint8_t *data, size_t len, int lengthBytes)
{
    if (lengthBytes < 1 || lengthBytes > 4)
        lengthBytes = 4;
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i + size_t(lengthBytes) <= len) {
        size_t n = 0;
        for (int k = 0; k < lengthBytes; ++k)
            n = n << 8 | data[i + size_t(k)];
        i += size_t(lengthBytes);
        // Comparing with len - i cannot wrap around, since the loop condition keeps i <= len here.
        if (n == 0 || n > len - i)
            break;
        appendNal(out, data + i, n);
        i += n;
    }
    return out;
}

} // namespace lav::annexb

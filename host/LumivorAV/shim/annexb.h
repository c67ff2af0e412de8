#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// H.264 Annex-B byte streams: NAL units behind 00 00 01 or 00 00 00 01 start codes.
namespace lav::annexb {

struct Nal
{
    size_t offset = 0;       // first byte after the start code
    size_t size = 0;         // up to the next start code or the end
    int type = 0;            // low 5 bits of the first byte
    int startCodeLength = 0; // 3 or 4
};

bool startsWithStartCode(const uint8_t *data, size_t len);
std::vector<Nal> split(const uint8_t *data, size_t len);
// Length-prefixed NAL units (1..4 bytes of big-endian length) to Annex-B; the walk
// stops at a zero length or one running past the end.
std::vector<uint8_t> fromLengthPrefixed(const uint8_t *data, size_t len, int lengthBytes);
void appendNal(std::vector<uint8_t> &out, const uint8_t *nal, size_t size);

constexpr int kIdr = 5;
constexpr int kSps = 7;
constexpr int kPps = 8;

} // namespace lav::annexb

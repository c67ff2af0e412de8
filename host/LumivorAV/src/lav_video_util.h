#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 of a video slice (the reflected polynomial 0xEDB88320, as zlib's crc32); 0 when empty.
uint32_t video_slice_crc32(const uint8_t *data, size_t len);

// 1 when an Annex-B H.264 frame holds an IDR picture (NAL type 5), else 0.
int h264_frame_contains_idr(const uint8_t *data, size_t len);

#pragma once

#include <cstddef>
#include <cstdint>

// IMA ADPCM, two samples per byte with the earlier sample in the high nibble.
// Each direction keeps one running state from frame to frame.

struct adpcm_state
{
    int16_t valprev = 0; // previous predicted sample
    int8_t index = 0;    // step index 0..88
};

// Encodes `count` samples into count / 2 bytes (a trailing odd sample fills a high nibble).
void adpcm_coder(const int16_t *samples, uint8_t *out, size_t count, adpcm_state *state);
// Decodes `count` samples from count / 2 bytes.
void adpcm_decoder(const uint8_t *in, int16_t *samples, size_t count, adpcm_state *state);

/*
 * Codes 16-bit samples as 4-bit differences from a running prediction, with a step size that grows
 * after large differences and shrinks after small ones. Coder and decoder rebuild the sample
 * through the same applyCode and move the step index by the same table, so they agree as long as
 * they start from equal states and see the same codes in order.
 */
#include "lav_adpcm.h"

#include <algorithm>

namespace {

constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Applies one 4-bit code to the predictor; returns the new predicted value.
int applyCode(int code, int valpred, int step)
{
    // The eighth of a step is added for every code, so even code 0 moves the prediction once the
    // step is 8 or more.
    int vpdiff = step >> 3;
    if (code & 4)
        vpdiff += step;
    if (code & 2)
        vpdiff += step >> 1;
    if (code & 1)
        vpdiff += step >> 2;
    valpred += (code & 8) ? -vpdiff : vpdiff;
    return std::clamp(valpred, -32768, 32767);
}

} // namespace

void adpcm_coder(const int16_t *samples, uint8_t *out, size_t count, adpcm_state *state)
{
    int valpred = state->valprev;
    int index = state->index;
    for (size_t i = 0; i < count; ++i) {
        const int step = kStepTable[index];
        int diff = samples[i] - valpred;
        int code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        // With prediction 0 and step 7, sample 10 gives code 6: 10 >= 7 leaves 3, 3 >= 3 leaves 0,
        // and 0 < 1. applyCode then returns 0 + 7 + 3 = 10 and the index goes from 0 to 6.
        int s = step;
        if (diff >= s) {
            code |= 4;
            diff -= s;
        }
        s >>= 1;
        if (diff >= s) {
            code |= 2;
            diff -= s;
        }
        s >>= 1;
        if (diff >= s)
            code |= 1;
        // Predicts from the coded value, not the input sample, because that is all the decoder
        // has; otherwise rounding errors would pile up there.
        valpred = applyCode(code, valpred, step);
        index = std::clamp(index + kIndexTable[code], 0, 88);
        // The even sample assigns the whole byte and so clears the low nibble for the OR that
        // follows; `out` needs no clearing beforehand.
        if (i % 2 == 0)
            out[i / 2] = uint8_t(code << 4);
        else
            out[i / 2] |= uint8_t(code);
    }
    state->valprev = int16_t(valpred);
    state->index = int8_t(index);
}

void adpcm_decoder(const uint8_t *in, int16_t *samples, size_t count, adpcm_state *state)
{
    int valpred = state->valprev;
    int index = state->index;
    for (size_t i = 0; i < count; ++i) {
        const int code = (i % 2 == 0) ? (in[i / 2] >> 4) & 0x0F : in[i / 2] & 0x0F;
        // The step comes from the index before this code moves it, as in the coder.
        valpred = applyCode(code, valpred, kStepTable[index]);
        index = std::clamp(index + kIndexTable[code], 0, 88);
        samples[i] = int16_t(valpred);
    }
    state->valprev = int16_t(valpred);
    state->index = int8_t(index);
}

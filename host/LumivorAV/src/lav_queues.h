#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Receive rings of the engine. Both are full when (write + 1) mod N equals
// read, so they hold at most N - 1 frames; their buffers are allocated once.

// One frame handed in or out: `data` with room for `capacity` bytes, `len` used.
struct audio_queue_entry
{
    uint8_t *data = nullptr;
    size_t capacity = 0;
    size_t len = 0;
};

// Audio ring: pushes come from the network thread, pops and size queries from the
// playback tick. Both try the lock without waiting (a busy lock loses that frame or
// that tick); only clear waits.
struct audio_queue
{
    struct Slot
    {
        std::vector<uint8_t> buffer;
        size_t len = 0;
    };
    std::mutex mutex;
    bool inited = false;
    size_t capacity = 0;
    size_t readIndex = 0;
    size_t writeIndex = 0;
    std::vector<Slot> ring;
};

// Return codes: 0 done; -1 not set up / busy (pop); -2 index out of range; -3 full
// (push) or empty (pop); -4 slot without buffer or bad length; -5 frame larger than
// the slot (push) or than the caller's buffer (pop); -6 busy (push, size).
int audio_queue_init(audio_queue *queue, size_t slots, size_t slotSize);
int audio_queue_push(audio_queue *queue, const audio_queue_entry *entry);
int audio_queue_pop(audio_queue *queue, audio_queue_entry *entry);
int audio_queue_size(audio_queue *queue);
void audio_queue_clear(audio_queue *queue);

// One encoded video frame with its six descriptor words.
struct video_queue_entry
{
    uint8_t *data = nullptr;
    size_t capacity = 0;
    size_t len = 0;
    int32_t desc[6] = {};
};

// Video ring. The network thread pushes, the decoder pump pops and session resets
// clear it from other threads, so every operation takes the ring's own lock.
struct video_queue
{
    struct Slot
    {
        std::vector<uint8_t> buffer;
        size_t len = 0;
        int32_t desc[6] = {};
    };
    std::mutex mutex;
    bool inited = false;
    size_t capacity = 0;
    size_t readIndex = 0;
    size_t writeIndex = 0;
    std::vector<Slot> ring;
};

// Return codes: 0 done; -1 not set up; -2 index out of range; -3 full (push) or
// empty (pop); -4 no buffer / cannot grow / bad length; -5 the caller's buffer is
// missing or too small (its `len` then holds the needed length).
int video_queue_init(video_queue *queue, size_t slots, size_t slotSize);
int video_queue_push(video_queue *queue, const video_queue_entry *entry);
int video_queue_pop(video_queue *queue, video_queue_entry *entry);
int video_queue_size(video_queue *queue);
void video_queue_clear(video_queue *queue);

// The overflow policy of both receive paths: when the ring is full, it is emptied
// and the frame pushed again only if it holds an IDR picture (else -3), all under
// one lock so the pump never sees the ring half-handled. `retried` tells whether the
// ring was emptied.
int video_queue_push_or_flush(video_queue *queue, const video_queue_entry *entry, bool *retried);

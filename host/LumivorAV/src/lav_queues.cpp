/*
 * Ring buffers that pass audio and video frames between threads, with a mutex in each queue. Init
 * must run first; pushes then copy a frame into the slot at writeIndex and pops copy one out at
 * readIndex, so no caller's pointer is kept. Equal indexes mean empty, so one slot always stays
 * free and N slots hold N - 1 frames. Audio push, pop and size give up at once if the lock is
 * taken, while the video functions wait for it. Negative results are error codes.
 */
#include "lav_queues.h"

#include "lav_video_util.h"

#include <cstring>

namespace {

// The audio and video rings share their layout (slots, indexes, lock); these
// are the steps that do not depend on what a slot holds.
template <class Queue>
int initRing(Queue *queue, size_t slots, size_t slotSize)
{
    if (!queue || slots == 0)
        return -1;
    std::lock_guard lock(queue->mutex);
    // Running init again discards all queued frames. One slot is accepted but can hold nothing,
    // because the free slot uses it up.
    queue->ring.assign(slots, {});
    for (auto &slot : queue->ring)
        slot.buffer.assign(slotSize, 0);
    queue->capacity = slots;
    queue->readIndex = 0;
    queue->writeIndex = 0;
    queue->inited = true;
    return 0;
}

// Filled slots; the caller holds the lock.
template <class Queue>
int ringSizeLocked(const Queue *queue)
{
    if (!queue->inited || queue->capacity == 0)
        return -1;
    if (queue->writeIndex >= queue->readIndex)
        return int(queue->writeIndex - queue->readIndex);
    // The write index has wrapped: with capacity 8, read 6 and write 2 there are 2 + 8 - 6 = 4
    // frames. Adding the capacity first keeps the unsigned result from going below zero.
    return int(queue->writeIndex + queue->capacity - queue->readIndex);
}

// Only the indexes are reset; slots keep their buffers for reuse. This waits for the lock even on
// an audio queue.
template <class Queue>
void clearRing(Queue *queue)
{
    if (!queue)
        return;
    std::lock_guard lock(queue->mutex);
    queue->readIndex = 0;
    queue->writeIndex = 0;
}

} // namespace

int audio_queue_init(audio_queue *queue, size_t slots, size_t slotSize)
{
    return initRing(queue, slots, slotSize);
}

int audio_queue_push(audio_queue *queue, const audio_queue_entry *entry)
{
    if (!queue)
        return -1;
    // A busy lock gives -6 and the frame is not stored, so the caller never blocks here.
    std::unique_lock lock(queue->mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return -6;
    if (!queue->inited || !entry || queue->capacity == 0)
        return -1;
    // Push repairs only its own writeIndex and leaves a bad readIndex to pop, which resets it in
    // the same way.
    if (queue->readIndex >= queue->capacity)
        return -2;
    if (queue->writeIndex >= queue->capacity) {
        queue->writeIndex = 0;
        return -2;
    }
    // Full: with capacity 4, write 3 and read 0, (3 + 1) % 4 = 0 equals read, so three frames are
    // the most it holds.
    if ((queue->writeIndex + 1) % queue->capacity == queue->readIndex)
        return -3;
    auto &slot = queue->ring[queue->writeIndex];
    if (slot.buffer.empty())
        return -4;
    if (slot.buffer.size() < entry->len)
        return -5;
    if (entry->len)
        std::memcpy(slot.buffer.data(), entry->data, entry->len);
    slot.len = entry->len;
    queue->writeIndex = (queue->writeIndex + 1) % queue->capacity;
    return 0;
}

int audio_queue_pop(audio_queue *queue, audio_queue_entry *entry)
{
    if (!queue)
        return -1;
    std::unique_lock lock(queue->mutex, std::try_to_lock);
    // A busy lock returns -1 here, the same as a queue that was not set up, not the -6 of push and
    // size.
    if (!lock.owns_lock() || !queue->inited || queue->capacity == 0)
        return -1;
    if (queue->readIndex >= queue->capacity) {
        queue->readIndex = 0;
        return -2;
    }
    if (queue->writeIndex >= queue->capacity)
        return -2;
    if (queue->readIndex == queue->writeIndex)
        return -3;
    auto &slot = queue->ring[queue->readIndex];
    if (slot.buffer.empty() || slot.len < 1 || slot.len > slot.buffer.size())
        return -4;
    // readIndex has not moved, so the frame stays queued and can be fetched with a larger buffer.
    if (!entry || !entry->data || entry->capacity < slot.len)
        return -5;
    std::memcpy(entry->data, slot.buffer.data(), slot.len);
    entry->len = slot.len;
    queue->readIndex = (queue->readIndex + 1) % queue->capacity;
    return 0;
}

int audio_queue_size(audio_queue *queue)
{
    if (!queue)
        return -1;
    std::unique_lock lock(queue->mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return -6;
    return ringSizeLocked(queue);
}

void audio_queue_clear(audio_queue *queue)
{
    clearRing(queue);
}

namespace {

// The caller holds the lock; video_queue_push_or_flush relies on this to push twice under one
// lock.
int videoPushLocked(video_queue *queue, const video_queue_entry *entry)
{
    if (!queue->inited || queue->capacity == 0 || !entry)
        return -1;
    if (queue->readIndex >= queue->capacity)
        return -2;
    if (queue->writeIndex >= queue->capacity) {
        queue->writeIndex = 0;
        return -2;
    }
    if ((queue->writeIndex + 1) % queue->capacity == queue->readIndex)
        return -3;
    auto &slot = queue->ring[queue->writeIndex];
    // Unlike audio slots, video slots grow to fit a large frame and are not shrunk afterwards, so
    // slot.len, not the buffer size, gives the frame's length. A failed allocation becomes -4 and
    // writeIndex stays put.
    if (slot.buffer.size() < entry->len) {
        try {
            slot.buffer.resize(entry->len);
        } catch (...) {
            return -4;
        }
    }
    if (entry->len)
        std::memcpy(slot.buffer.data(), entry->data, entry->len);
    slot.len = entry->len;
    std::memcpy(slot.desc, entry->desc, sizeof slot.desc);
    queue->writeIndex = (queue->writeIndex + 1) % queue->capacity;
    return 0;
}

} // namespace

int video_queue_init(video_queue *queue, size_t slots, size_t slotSize)
{
    return initRing(queue, slots, slotSize);
}

int video_queue_push(video_queue *queue, const video_queue_entry *entry)
{
    if (!queue)
        return -1;
    std::lock_guard lock(queue->mutex);
    return videoPushLocked(queue, entry);
}

int video_queue_push_or_flush(video_queue *queue, const video_queue_entry *entry, bool *retried)
{
    if (retried)
        *retried = false;
    if (!queue)
        return -1;
    // One lock covers both attempts and the flush, so no other push or pop can slip in between.
    std::lock_guard lock(queue->mutex);
    int ret = videoPushLocked(queue, entry);
    if (ret != -3)
        return ret;
    if (retried)
        *retried = true;
    queue->readIndex = 0;
    queue->writeIndex = 0;
    // The flush dropped frames that later ones may refer to, and only an IDR frame decodes without
    // them. With three frames in four slots, an IDR frame leaves one queued and returns 0; any
    // other is dropped, leaving the queue empty with -3. `entry` cannot be null here, since that
    // gives -1 earlier.
    if (!h264_frame_contains_idr(entry->data, entry->len))
        return -3;
    return videoPushLocked(queue, entry);
}

int video_queue_pop(video_queue *queue, video_queue_entry *entry)
{
    if (!queue)
        return -1;
    std::lock_guard lock(queue->mutex);
    if (!queue->inited || queue->capacity == 0)
        return -1;
    if (queue->readIndex >= queue->capacity) {
        queue->readIndex = 0;
        return -2;
    }
    if (queue->writeIndex >= queue->capacity)
        return -2;
    if (queue->readIndex == queue->writeIndex)
        return -3;
    auto &slot = queue->ring[queue->readIndex];
    if (slot.buffer.empty() || slot.len < 1 || slot.len > slot.buffer.size())
        return -4;
    if (!entry)
        return -5;
    if (!entry->data || entry->capacity < slot.len) {
        // Reports the size needed, so the caller can enlarge its buffer and pop the same frame
        // again.
        entry->len = slot.len;
        return -5;
    }
    std::memcpy(entry->data, slot.buffer.data(), slot.len);
    entry->len = slot.len;
    std::memcpy(entry->desc, slot.desc, sizeof entry->desc);
    queue->readIndex = (queue->readIndex + 1) % queue->capacity;
    return 0;
}

int video_queue_size(video_queue *queue)
{
    if (!queue)
        return -1;
    std::lock_guard lock(queue->mutex);
    return ringSizeLocked(queue);
}

void video_queue_clear(video_queue *queue)
{
    clearRing(queue);
}

#include "dsp/SampleFifo.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::uint64_t oneChange = std::uint64_t { 1 } << 32;

int readyBetween (int r, int w, int cap) noexcept { return w >= r ? w - r : (cap - r) + w; }
} // namespace

void SampleFifo::setCapacity (int n)
{
    if (buffer.empty())
        buffer.assign ((size_t) maxCapacity, 0.0f);

    // The change count moves before and after the new layout is written, so that a pop that saw any step of the
    // change cannot commit.
    const auto changes = readState.load() & ~std::uint64_t { 0xffffffffu };
    readState.store (changes + oneChange);
    writeIndex.store (0);
    capacity.store (std::clamp (n, 1, maxCapacity));
    readState.store (changes + 2 * oneChange);
}

void SampleFifo::push (const float* data, int count) noexcept
{
    const auto r = indexOf (readState.load (std::memory_order_acquire));
    const auto w = writeIndex.load (std::memory_order_relaxed);
    const auto cap = capacity.load (std::memory_order_relaxed);

    if (buffer.empty() || r >= cap)
        return;

    const auto free = r - w + (w >= r ? cap : 0);
    count = std::min (count, free - 1);

    if (count <= 0)
        return;

    const auto first = std::min (count, cap - w);
    const auto second = count - first;

    std::memcpy (buffer.data() + w, data, (size_t) first * sizeof (float));

    if (second > 0)
        std::memcpy (buffer.data(), data + first, (size_t) second * sizeof (float));

    auto next = w + count;
    if (next >= cap)
        next -= cap;

    writeIndex.store (next, std::memory_order_release);
}

int SampleFifo::pop (float* dest, int maxCount) noexcept
{
    auto state = readState.load (std::memory_order_acquire);
    const auto cap = capacity.load (std::memory_order_acquire);
    const auto w = writeIndex.load (std::memory_order_acquire);
    const auto r = indexOf (state);

    // An odd change count means a capacity change is half done: the indices and the capacity may belong to different
    // layouts, and a commit now would survive into the new layout.
    if (((state >> 32) & 1) != 0)
        return 0;

    // Indices from different sides of a capacity change; the commit below would fail anyway.
    if (r >= cap || w < 0 || w >= cap)
        return 0;

    const auto n = std::min (readyBetween (r, w, cap), maxCount);

    if (n <= 0)
        return 0;

    const auto first = std::min (n, cap - r);
    const auto second = n - first;

    std::memcpy (dest, buffer.data() + r, (size_t) first * sizeof (float));

    if (second > 0)
        std::memcpy (dest + first, buffer.data(), (size_t) second * sizeof (float));

    auto next = r + n;
    if (next >= cap)
        next -= cap;

    // A capacity change since the load has emptied the ring: what was copied is stale.
    if (! readState.compare_exchange_strong (state, withIndex (state, next), std::memory_order_acq_rel))
        return 0;

    return n;
}

int SampleFifo::getNumReady() const noexcept
{
    const auto r = getReadIndex();
    const auto cap = capacity.load();
    const auto w = writeIndex.load();
    return r < cap && w < cap ? readyBetween (r, w, cap) : 0;
}

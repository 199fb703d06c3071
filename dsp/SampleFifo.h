#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

/** Single-producer, single-consumer ring of floats that carries mono audio from the audio thread to the display.

    A push never waits and never grows the ring: what does not fit is dropped, newest samples first. At most
    capacity - 1 floats are held, so an empty ring is one whose read and write indices are equal.

    The host may prepare again (and so change the capacity) on its own thread while the display pops. The storage is
    therefore allocated once, at the largest capacity, and never moves; and the read index travels together with a
    count of capacity changes, so that a pop which overlapped a change is refused and finds the ring empty.
*/
class SampleFifo
{
public:
    /** The largest capacity, and the size of the storage. */
    static constexpr int maxCapacity = 16384;

    SampleFifo() = default;

    /** Empties the ring and sets its length, clamped to 1..maxCapacity; it then holds up to n - 1 floats. The first
        call allocates the storage. Never while the producer runs; the consumer may be popping.
    */
    void setCapacity (int n);

    /** Producer only: copies as many of the first count floats as fit and drops the rest. */
    void push (const float* data, int count) noexcept;

    /** Consumer only: copies up to maxCount floats, oldest first, into dest and returns how many. */
    int pop (float* dest, int maxCount) noexcept;

    int getCapacity() const noexcept { return capacity.load(); }
    int getReadIndex() const noexcept { return indexOf (readState.load()); }
    int getWriteIndex() const noexcept { return writeIndex.load(); }

    /** Floats the consumer could pop now. */
    int getNumReady() const noexcept;

private:
    static int indexOf (std::uint64_t state) noexcept { return (int) (state & 0xffffffffu); }
    static std::uint64_t withIndex (std::uint64_t state, int index) noexcept
    {
        return (state & ~std::uint64_t { 0xffffffffu }) | (std::uint32_t) index;
    }

    std::atomic<int> capacity { maxCapacity };
    std::atomic<std::uint64_t> readState { 0 }; // capacity changes in the top half, the read index in the bottom
    std::atomic<int> writeIndex { 0 };
    std::vector<float> buffer;
};

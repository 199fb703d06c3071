#pragma once

#include <array>
#include <vector>

/** A whole-sample delay for up to two channels, run a block at a time: each block is copied into a ring that also
    keeps the older samples a delay reaches back to, then copied out from that many samples earlier. The delay may
    change between blocks; it then reads the history as it was, as a delay line fed one sample at a time would.
*/
class BlockDelay
{
public:
    static constexpr int maxChannels = 2;

    /** Sizes the ring for delays up to maximumDelay samples and blocks of up to maximumBlockSize, then resets.
        Allocates.
    */
    void prepare (int maximumDelay, int maximumBlockSize);

    /** Silence in the history, every channel at the start of its ring. */
    void reset() noexcept;

    /** Clamped to 0..getMaximumDelay(). */
    void setDelay (int samples) noexcept;

    int getDelay() const noexcept { return delay; }
    int getMaximumDelay() const noexcept { return maxDelay; }

    /** Delays a block of one channel; input and output may be the same. */
    void process (int channel, const float* input, float* output, int numSamples) noexcept;

private:
    std::array<std::vector<float>, maxChannels> rings;
    std::array<int, maxChannels> writePositions {};
    int maxDelay = 0, maxBlock = 1, delay = 0;
};

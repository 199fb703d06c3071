/*
 * Each process call splits the input into pieces of at most maxBlock samples; each piece is
 * written at the channel's write position, read back from delay samples earlier, and the position
 * then advances by the piece's length. Because prepare sizes every ring to maxDelay + maxBlock,
 * writing a piece never overwrites history that the read still needs.
 */
#include "dsp/BlockDelay.h"

#include <algorithm>

namespace
{
// count samples between a ring and a run of floats, continuing at the ring's start past its end.
void copyIntoRing (std::vector<float>& ring, int position, const float* from, int count) noexcept
{
    // Samples up to the ring's end go first and the rest wrap to index 0; count must not exceed
    // the ring's size.
    const auto first = std::min (count, (int) ring.size() - position);
    std::copy (from, from + first, ring.begin() + position);
    std::copy (from + first, from + count, ring.begin());
}

void copyFromRing (const std::vector<float>& ring, int position, float* to, int count) noexcept
{
    const auto first = std::min (count, (int) ring.size() - position);
    std::copy (ring.begin() + position, ring.begin() + position + first, to);
    std::copy (ring.begin(), ring.begin() + (count - first), to + first);
}
} // namespace

void BlockDelay::prepare (int maximumDelay, int maximumBlockSize)
{
    maxDelay = std::max (maximumDelay, 0);
    maxBlock = std::max (maximumBlockSize, 1);

    // A block written in whole never reaches the history that the longest delay still reads.
    for (auto& ring : rings)
        ring.assign ((size_t) (maxDelay + maxBlock), 0.0f);

    // Keeps a delay set before this prepare within the new maximum.
    delay = std::min (delay, maxDelay);
    reset();
}

void BlockDelay::reset() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    writePositions.fill (0);
}

void BlockDelay::setDelay (int samples) noexcept { delay = std::clamp (samples, 0, maxDelay); }

void BlockDelay::process (int channel, const float* input, float* output, int numSamples) noexcept
{
    auto& ring = rings[(size_t) channel];
    auto& position = writePositions[(size_t) channel];
    const auto size = (int) ring.size();

    for (int start = 0; start < numSamples; start += maxBlock)
    {
        // Pieces keep each write within maxBlock, so calls longer than that still work.
        const auto count = std::min (maxBlock, numSamples - start);
        copyIntoRing (ring, position, input + start, count);
        // Adding size keeps the index non-negative: with size 14, position 2 and delay 5, the read
        // starts at 11.
        copyFromRing (ring, (position - delay + size) % size, output + start, count);
        position = (position + count) % size;
    }
}

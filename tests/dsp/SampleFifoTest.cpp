/*
 * Tests the float ring SampleFifo with one pushing and one popping side. Table-driven cases run
 * push, pop and setCapacity steps and check the stored count and how many values come out. A ring
 * of capacity n holds n - 1 values, a push into a full ring keeps the oldest values, and
 * setCapacity empties the ring. The CountingFifo helper pushes consecutive values and checks that
 * each pop continues the count, so any loss or reordering shows up as a mismatch. Three two-thread
 * runs check lossless transfer when the producer respects the free room, strict order when the
 * producer overflows, and pops made while the capacity changes.
 */
#include <gtest/gtest.h>

#include "dsp/SampleFifo.h"

#include <random>
#include <thread>
#include <vector>

namespace
{
// Pushes and pops counting values, so that every popped float tells where it came from.
struct CountingFifo
{
    SampleFifo fifo;
    float nextPushed = 0.0f;
    float nextExpected = 0.0f;

    // The capacity is set before any step, so every case starts with an empty ring.
    explicit CountingFifo (int capacity) { fifo.setCapacity (capacity); }

    // Values the ring drops are given again by the next push, so what is stored is one unbroken count exactly when
    // the drops are the newest values of each push.
    void push (int count)
    {
        // A negative count gives an empty vector but is still passed to the ring as it stands, and
        // the table expects nothing to be stored.
        std::vector<float> data ((size_t) std::max (count, 0));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = nextPushed + (float) i;

        const auto before = fifo.getNumReady();
        fifo.push (data.data(), count);
        // Only the accepted values advance the count. Pushing 2000 values into a capacity of 1024
        // stores 1023, so the next push starts at 1023.
        nextPushed += (float) (fifo.getNumReady() - before);
    }

    // Pops and checks that the values continue the sequence; returns how many came out.
    int pop (int maxCount)
    {
        // The vector has at least one slot, so data() has storage even for a count of 0 or -1. It
        // is filled with -1 so that a slot left unwritten would fail the check.
        std::vector<float> out ((size_t) std::max (maxCount, 1), -1.0f);
        const auto n = fifo.pop (out.data(), maxCount);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (out[(size_t) i], nextExpected++) << "value " << i << " of a pop";
        return n;
    }
};
} // namespace

TEST (SampleFifo, CapacityOverflowAndWrap)
{
    enum Op
    {
        push,
        pop,
        setCapacity
    };
    struct Step
    {
        Op op;
        int count;
        int expectedReady;
        int expectedPopped;
    };
    struct Case
    {
        const char* what;
        int capacity;
        std::vector<Step> steps;
    };

    // Each step gives the stored count expected after it; the popped count is checked only on
    // pops. In the wrap case, capacity 8 holds 7 values: pushing and popping 6 moves both indices
    // to 6, the next push of 5 crosses the end, 3 pop, 4 more push to reach 6, and all 6 pop in
    // order.
    const Case cases[] {
        { "overflow keeps the oldest 1023 of 2000", 1024, { { push, 2000, 1023, 0 }, { pop, 1024, 0, 1023 } } },
        { "a full ring accepts nothing", 8, { { push, 7, 7, 0 }, { push, 3, 7, 0 }, { pop, 100, 0, 7 } } },
        { "zero and negative pushes copy nothing", 8, { { push, 0, 0, 0 }, { push, -5, 0, 0 }, { pop, 8, 0, 0 } } },
        { "push and pop across the end keep the order",
          8,
          { { push, 6, 6, 0 },
            { pop, 6, 0, 6 },
            { push, 5, 5, 0 },
            { pop, 3, 2, 3 },
            { push, 4, 6, 0 },
            { pop, 100, 0, 6 } } },
        { "pop on an empty ring returns 0",
          16,
          { { pop, 16, 0, 0 }, { push, 1, 1, 0 }, { pop, 0, 1, 0 }, { pop, -1, 1, 0 }, { pop, 1, 0, 1 } } },
        { "setCapacity empties the ring and holds n - 1",
          64,
          { { push, 10, 10, 0 }, { setCapacity, 5, 0, 0 }, { push, 10, 4, 0 } } },
        { "capacity 1 holds nothing", 1, { { push, 10, 0, 0 }, { pop, 10, 0, 0 } } },
        { "capacities above the storage are capped", 100000, { { push, 20000, SampleFifo::maxCapacity - 1, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CountingFifo f (c.capacity);

        for (const auto& s : c.steps)
        {
            if (s.op == push)
            {
                const auto writeBefore = f.fifo.getWriteIndex();
                // Full means capacity - 1 values are stored, and a push then must leave the write
                // index where it was.
                const auto wasFull = f.fifo.getNumReady() == f.fifo.getCapacity() - 1;
                f.push (s.count);
                if (wasFull)
                {
                    EXPECT_EQ (f.fifo.getWriteIndex(), writeBefore);
                }
            }
            else if (s.op == pop)
            {
                const auto readBefore = f.fifo.getReadIndex();
                EXPECT_EQ (f.pop (s.count), s.expectedPopped);
                // A pop that returned nothing must not move the read index.
                if (s.expectedPopped == 0)
                {
                    EXPECT_EQ (f.fifo.getReadIndex(), readBefore);
                }
            }
            else
            {
                f.fifo.setCapacity (s.count);
                // setCapacity discards what was stored, so the next popped value is the next one
                // pushed.
                f.nextExpected = f.nextPushed;
            }

            EXPECT_EQ (f.fifo.getNumReady(), s.expectedReady);
        }
    }
}

// Without setCapacity there is no storage: the push is ignored and the pop finds nothing.
TEST (SampleFifo, EmptyBeforeStorageIsGiven)
{
    SampleFifo fifo;
    const float data[4] { 1, 2, 3, 4 };
    fifo.push (data, 4);
    float out[4] {};
    EXPECT_EQ (fifo.pop (out, 4), 0);
    EXPECT_EQ (fifo.getNumReady(), 0);
}

TEST (SampleFifo, TwoThreadsMoveACountingSequenceWithoutLoss)
{
    // The producer only pushes what fits, so nothing may be lost or reordered.
    SampleFifo fifo;
    fifo.setCapacity (1024);
    // Every count below 2^24 is exact as a float, so the consumer's comparison is exact.
    constexpr int total = 2'000'000;

    std::thread producer (
        [&fifo]
        {
        std::minstd_rand random (7);
        std::vector<float> block (600);
        int next = 0;

        while (next < total)
        {
            const auto wanted = std::min ((int) (random() % 600) + 1, total - next);
            // Only the consumer changes the ring while this runs, and it can only lower
            // getNumReady, so the room read here may be too small but never too large.
            const auto room = fifo.getCapacity() - 1 - fifo.getNumReady();
            const auto n = std::min (wanted, room);
            if (n <= 0)
            {
                std::this_thread::yield();
                continue;
            }
            for (int i = 0; i < n; ++i)
                block[(size_t) i] = (float) (next + i);
            fifo.push (block.data(), n);
            next += n;
        }
    });

    std::vector<float> out (1024);
    int expected = 0;
    int mismatches = 0;

    while (expected < total)
    {
        // The requested size cycles from 1 up to 1024 as the count grows.
        const auto n = fifo.pop (out.data(), 1 + expected % 1024);
        for (int i = 0; i < n; ++i)
            mismatches += out[(size_t) i] != (float) expected++ ? 1 : 0;
        if (n == 0)
            std::this_thread::yield();
    }

    producer.join();
    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (fifo.getNumReady(), 0);
}

TEST (SampleFifo, SlowConsumerSeesOnlyDropsNeverReordering)
{
    SampleFifo fifo;
    fifo.setCapacity (256);
    std::atomic<bool> done { false };

    std::thread producer (
        [&]
        {
        std::vector<float> block (100);
        for (int start = 0; start < 500'000; start += 100)
        {
            for (int i = 0; i < 100; ++i)
                block[(size_t) i] = (float) (start + i);
            fifo.push (block.data(), 100);
        }
        done = true;
    });

    std::vector<float> out (64);
    float last = -1.0f;
    int received = 0;
    bool increasing = true;

    for (;;)
    {
        // The done flag is read before the pop, so the loop ends only after a pop that started
        // after the last push came back empty.
        const auto finished = done.load();
        const auto n = fifo.pop (out.data(), 64);
        for (int i = 0; i < n; ++i)
        {
            // A strict increase allows dropped values but rejects any repeat or reordering.
            increasing = increasing && out[(size_t) i] > last;
            last = out[(size_t) i];
        }
        received += n;
        if (finished && n == 0)
            break;
    }

    producer.join();
    EXPECT_TRUE (increasing);
    EXPECT_GT (received, 0);
}

TEST (SampleFifo, CapacityChangesWhileTheConsumerPopsStayInsideTheStorage)
{
    // The host may prepare again on its own thread while the display pops. Values pushed are all positive, so a pop
    // that read outside what was written would show up as a zero or garbage; the sanitizer build catches any access
    // outside the storage.
    SampleFifo fifo;
    fifo.setCapacity (1024);
    std::atomic<bool> done { false };

    std::thread preparerAndProducer (
        [&]
        {
        const int capacities[] { 1024, 1, 2, 333, SampleFifo::maxCapacity, 16, 5000 };
        std::vector<float> block (700);
        // Values start at 1, and next grows by 700 per block to 10.5 million at most, below 2^24.
        // Every pushed value is therefore an exact float of at least 1, and a zero or other stray
        // value marks a slot that was never written.
        float next = 1.0f;

        for (int round = 0; round < 3000; ++round)
        {
            fifo.setCapacity (capacities[round % 7]);
            for (int k = 0; k < 5; ++k)
            {
                for (auto& v : block)
                    v = next++;
                // Push lengths vary from 100 to 699, so they always fit in the 700-value block.
                fifo.push (block.data(), 100 + (round * 37 + k * 101) % 600);
            }
        }
        done = true;
    });

    std::vector<float> out (1024);
    int badValues = 0;
    int tooMany = 0;

    while (! done.load())
    {
        const auto n = fifo.pop (out.data(), 1024);
        // A pop must never return more than the 1024 values asked for.
        tooMany += n > 1024 ? 1 : 0;
        for (int i = 0; i < n; ++i)
            badValues += (out[(size_t) i] >= 1.0f && std::isfinite (out[(size_t) i])) ? 0 : 1;
    }

    preparerAndProducer.join();
    EXPECT_EQ (tooMany, 0);

    // A pop that overlapped a capacity change is refused, so no pop ever returns slots that were not written.
    EXPECT_EQ (badValues, 0);

    // After the threads finish, the ring still works normally: a fresh capacity, three values in,
    // three back in order.
    fifo.setCapacity (64);
    const float tail[3] { 7.0f, 8.0f, 9.0f };
    fifo.push (tail, 3);
    ASSERT_EQ (fifo.pop (out.data(), 64), 3);
    EXPECT_EQ (out[2], 9.0f);
}

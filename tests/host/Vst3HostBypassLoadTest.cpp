#include "host/HostedPlugin.h"
#include "support/FrameworkAssertions.h"

#include <cmath>

TEST_F (HostedPlugin, ALoadDuringTheHostsBypassIsNotHeardUntilItEndsAndItsEndFadesCleanly)
{
    // Through the client's own bypass parameter, at 48 kHz with 5 ms of lookahead: the host bypasses the plug-in, then
    // the factory program "Mastering Gentle" (which compresses every band) arrives, as a saved state or as the host's
    // program change (after which the user sets the lookahead back to 5 ms), and the bypass ends. Until then the host
    // hears the input delayed by the latency, but where the program's own lookahead held; the fade back is as clean as
    // that of an instance that had the program all along, without a dropout.
    const testing_support::ExpectedFrameworkAssertion restartThread (
        restartOffTheMessageThread(), "the lookahead's latency, from the plug-in's thread");
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int on = 64 * blockSize, loadAt = 96 * blockSize, off = 128 * blockSize, length = 192 * blockSize;
    constexpr int lookaheadBackAt = loadAt + 4 * blockSize, bypassHeardAgainAt = loadAt + 8 * blockSize;
    constexpr int fade = 480, latency = 240;
    constexpr int masteringGentle = 3;

    const auto tone = [] (int i)
    { return 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 700.0 * i / rate); };

    enum class Load
    {
        none,
        state,
        program
    };

    const auto savedProgram = [&]
    {
        juce::MemoryBlock state;
        if (auto instance = load (rate, blockSize))
        {
            instance->setCurrentProgram (masteringGentle);
            instance->getParameters()[8]->setValue (0.5f); // 5 ms
            instance->getStateInformation (state);
        }
        return state;
    }();

    const auto render = [&] (Load what)
    {
        std::vector<float> y;
        auto instance = load (rate, blockSize);
        EXPECT_NE (instance, nullptr);

        if (instance == nullptr)
            return y;

        auto& lookahead = *instance->getParameters()[8];

        if (what == Load::none)
            instance->setStateInformation (savedProgram.getData(), (int) savedProgram.getSize());

        lookahead.setValue (0.5f);
        instance->prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            if (start == loadAt && what == Load::state)
                instance->setStateInformation (savedProgram.getData(), (int) savedProgram.getSize());

            if (start == loadAt && what == Load::program)
                instance->setCurrentProgram (masteringGentle);

            if (start == lookaheadBackAt && what == Load::program)
                lookahead.setValue (0.5f);

            instance->getBypassParameter()->setValue (start >= on && start < off ? 1.0f : 0.0f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, tone (start + i));

            instance->processBlock (buffer, midi);
            y.insert (y.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        instance->releaseResources();
        return y;
    };

    const auto thirdDifference = [] (const std::vector<float>& x, int from, int to)
    {
        double largest = 0.0;
        for (auto n = (size_t) from; n < (size_t) to; ++n)
            largest =
                std::max (largest, std::abs ((double) x[n] - 3.0 * x[n - 1] + 3.0 * x[n - 2] - (double) x[n - 3]));
        return largest;
    };

    const auto rms = [] (const std::vector<float>& x, int from, int to)
    {
        double sum = 0.0;
        for (auto n = (size_t) from; n < (size_t) to; ++n)
            sum += (double) x[n] * x[n];
        return std::sqrt (sum / (to - from));
    };

    const auto steady = render (Load::none);
    ASSERT_EQ (steady.size(), (size_t) length);
    const auto edgeEnd = off + fade + latency + 480;

    for (const auto what : { Load::state, Load::program })
    {
        SCOPED_TRACE (what == Load::state ? "saved state" : "program change");
        const auto y = render (what);
        ASSERT_EQ (y.size(), (size_t) length);

        for (auto i = on + fade; i < off; ++i)
        {
            const auto lookaheadAsSet = what == Load::state || i < loadAt || i >= bypassHeardAgainAt;
            ASSERT_TRUE (! lookaheadAsSet || y[(size_t) i] == tone (i - latency)) << "the bypass heard at sample " << i;
        }

        EXPECT_LT (thirdDifference (y, off - 480, edgeEnd), 2.0 * thirdDifference (steady, off - 480, edgeEnd));

        const auto quieter = std::min (rms (y, on + fade, loadAt), rms (steady, length - 9600, length));
        auto quietest = quieter;
        for (auto start = off - 480; start + 120 <= edgeEnd; start += 24)
            quietest = std::min (quietest, rms (y, start, start + 120));
        EXPECT_GT (20.0 * std::log10 (quietest / quieter), -3.0) << "a dropout as the bypass ends";
    }
}

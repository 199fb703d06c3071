/*
 * These tests load the built VST3 bundle through the HostedPlugin fixture and check it as a host
 * would see it: the plug-in's description, the order, names and defaults of its parameters, the
 * bus layouts it accepts, plain processing, state handed to a second instance, and the fading
 * edges of the host's bypass. Each test gets fresh instances from the fixture's load(), and
 * layout() builds the one-input, one-output layouts.
 */
#include "../support/FrameworkAssertions.h"
#include "HostedPlugin.h"

TEST_F (HostedPlugin, Identity)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath().getFullPathName());
    // The bundle must yield exactly one description; a second or missing one stops the test here,
    // before found[0] is read.
    ASSERT_EQ (found.size(), 1);

    const auto& d = *found[0];
    EXPECT_EQ (d.name, "Quillfen");
    EXPECT_EQ (d.manufacturerName, "Ondrel Audio");
    EXPECT_EQ (d.version, "2.1.13");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.category, "Fx|Dynamics") << "hosts file a compressor under dynamics";
}

TEST_F (HostedPlugin, ParametersInOrderWithNamesAndDefaults)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto& params = instance->getParameters();
    // The plug-in's own parameters occupy indices 0 to 91, and anything the client adds sits after
    // them, so at least 92 are required.
    ASSERT_GE (params.size(), 92);

    struct Case
    {
        int index;
        const char* name;
        float normalisedDefault;
    };
    const Case cases[] {
        { 0, "Harmonics In", 0.0f }, { 1, "Harmonics In Mode", 0.0f },
        { 2, "Harmonics OS", 0.0f }, { 3, "Harmonics Comp", 1.0f },
        { 4, "Low Latency", 0.0f },  { 5, "Harmonics Out", 0.0f },
        { 6, "Mix", 0.5f },          { 7, "Output", 0.5f },
        { 8, "Lookahead", 0.0f },    { 9, "Xover 1", -1.0f },
        { 13, "Xover 5", -1.0f },    { 14, "Threshold 1", 0.7f },
        { 20, "Range 1", 1.0f },     { 22, "Detector 1", 1.0f },
        { 24, "Band 1 On", 1.0f },   { 26, "Mute 1", 0.0f },
        { 27, "Threshold 2", 0.7f }, { 91, "Mute 6", 0.0f },
    };

    for (const auto& c : cases)
    {
        auto* p = params[c.index];
        EXPECT_EQ (p->getName (128), c.name) << "index " << c.index;
        // A negative normalisedDefault, as for the crossovers' -1, skips the check against a fixed
        // default. Every case is still checked to start at its own default.
        if (c.normalisedDefault >= 0.0f)
        {
            EXPECT_NEAR (p->getDefaultValue(), c.normalisedDefault, 1.0e-4f) << c.name;
        }
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-4f) << c.name << " starts at its default";
    }

    // The client adds its own bypass parameter (and a program parameter once there are several programs).
    juce::StringArray extraNames;
    for (int i = 92; i < params.size(); ++i)
        extraNames.add (params[i]->getName (128));

    EXPECT_NE (instance->getBypassParameter(), nullptr);
    EXPECT_TRUE (extraNames.contains (instance->getBypassParameter()->getName (128)))
        << extraNames.joinIntoString (", ");
}

TEST_F (HostedPlugin, BusLayouts)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
        const char* what;
    };
    // Only stereo in with mono out is refused; a mono input may still feed a stereo output.
    const Case cases[] { { Set::mono(), Set::mono(), true, "mono to mono" },
                         { Set::stereo(), Set::stereo(), true, "stereo to stereo" },
                         { Set::mono(), Set::stereo(), true, "mono to stereo" },
                         { Set::stereo(), Set::mono(), false, "stereo to mono" } };

    for (const auto& c : cases)
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted) << c.what;
}

TEST_F (HostedPlugin, AudioPassesThrough)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->setBusesLayout (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));

    constexpr int blockSize = 512;
    instance->prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double energy = 0.0;

    // Forty blocks of 512 at 48 kHz. Energy is summed only over blocks 20 to 39, so the first
    // 10240 samples (about 213 ms) are not counted.
    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (block * blockSize + i)));

        instance->processBlock (buffer, midi);

        if (block >= 20)
            for (int ch = 0; ch < 2; ++ch)
                energy += buffer.getRMSLevel (ch, 0, blockSize);
    }

    instance->releaseResources();
    EXPECT_GT (energy, 0.0);
    // Only the last block, still in the buffer after the loop, is checked for finite samples.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST_F (HostedPlugin, StateRestoresIntoASecondInstance)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Values that lie on each parameter's grid, so that the plug-in keeps them exactly.
    struct Edit
    {
        int index;
        float value;
    };
    // Index 14 moves from its 0.7 default to 0.5, so the check below can tell a real restore from
    // a second instance left at its defaults.
    const Edit edits[] { { 0, 0.37f }, { 6, 0.75f }, { 14, 0.5f }, { 25, 1.0f }, { 60, 1.0f }, { 91, 1.0f } };
    for (const auto& e : edits)
        first->getParameters()[e.index]->setValueNotifyingHost (e.value);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    second->setStateInformation (state.getData(), (int) state.getSize());

    const auto a = parameterValues (*first);
    const auto b = parameterValues (*second);
    ASSERT_EQ (a.size(), b.size());

    // Only the plug-in's own 92 parameters are compared; the client's extra ones are left out.
    for (int i = 0; i < 92; ++i)
        EXPECT_NEAR (a[(size_t) i], b[(size_t) i], 1.0e-4f) << first->getParameters()[i]->getName (64);

    // A restore that did nothing would still pass the loop above if both instances matched by
    // chance; this confirms index 14 really moved away from its default.
    EXPECT_GT (std::abs (b[14] - second->getParameters()[14]->getDefaultValue()), 0.01f);
}

TEST_F (HostedPlugin, TheHostsBypassFadesBothEdgesAndBringsNothingBackFromBeforeIt)
{
    // Through the client's own bypass parameter, at 48 kHz with 5 ms of lookahead and no band compressing: a tone runs
    // throughout (the edges) or stops in the middle of the bypass (what its end brings back).
    const testing_support::ExpectedFrameworkAssertion restartThread (
        restartOffTheMessageThread(), "the lookahead's latency, from the plug-in's thread");
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    // Bypass turns on at sample 32768 (about 683 ms), off at 65536 (about 1.37 s), and the run
    // lasts 98304 samples (2.048 s).
    constexpr int on = 64 * blockSize, off = 128 * blockSize, length = 192 * blockSize;

    const auto render = [&] (int toneEnd)
    {
        auto instance = load (rate, blockSize);
        EXPECT_NE (instance, nullptr);
        std::vector<float> y;

        if (instance == nullptr)
            return y;

        const auto& params = instance->getParameters();
        params[8]->setValue (0.5f); // lookahead 5 ms
        for (int band = 0; band < 6; ++band)
            params[14 + 13 * band]->setValue (1.0f); // threshold 0 dB

        instance->prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            // Bypass is set once per block, before that block is processed: it is on for blocks 64
            // to 127.
            instance->getBypassParameter()->setValue (start >= on && start < off ? 1.0f : 0.0f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (
                        ch, i,
                        start + i < toneEnd
                            ? 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 700.0 * (start + i) / rate)
                            : 0.0f);

            instance->processBlock (buffer, midi);
            // Only channel 0 is kept; both channels carry the same input.
            y.insert (y.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        instance->releaseResources();
        return y;
    };

    // x[n] - 3x[n-1] + 3x[n-2] - x[n-3] stays small on a smooth tone and jumps at a step or kink.
    // `from` must be at least 3.
    const auto thirdDifference = [] (const std::vector<float>& x, int from, int to)
    {
        double largest = 0.0;
        for (auto n = (size_t) from; n < (size_t) to; ++n)
            largest =
                std::max (largest, std::abs ((double) x[n] - 3.0 * x[n - 1] + 3.0 * x[n - 2] - (double) x[n - 3]));
        return largest;
    };

    const auto edges = render (length);
    ASSERT_EQ (edges.size(), (size_t) length);
    // The reference is the largest value over the 9600 samples (200 ms) before each edge. Each
    // edge may then exceed it by less than twice across a window from 10 ms before to 30 ms after.
    const auto steady = std::max (thirdDifference (edges, on - 9600, on), thirdDifference (edges, off - 9600, off));
    EXPECT_LT (thirdDifference (edges, on - 480, on + 1440), 2.0 * steady) << "bypass on";
    EXPECT_LT (thirdDifference (edges, off - 480, off + 1440), 2.0 * steady) << "bypass off";

    // The tone stops at 49152, inside the bypass. From bypass-off at 65536 on, the output must
    // stay below 1e-5, so audio held from before the bypass must not come back out.
    const auto stopped = render (96 * blockSize);
    ASSERT_EQ (stopped.size(), (size_t) length);
    auto peakAfter = 0.0f;
    for (auto i = (size_t) off; i < stopped.size(); ++i)
        peakAfter = std::max (peakAfter, std::abs (stopped[i]));
    EXPECT_LT (peakAfter, 1.0e-5f);
}

#include <gtest/gtest.h>

#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetTypes.h"
#include "support/AudioTestSignals.h"
#include "support/ProcessorRig.h"

#include <functional>

namespace
{
using testing_support::Signal;
using Rig = testing_support::ProcessorRig;

constexpr double rate = 48000.0;
constexpr size_t bypassFade = 480; // 10 ms

Signal slice (const Signal& x, size_t from, size_t to)
{
    return { x.begin() + (std::ptrdiff_t) from, x.begin() + (std::ptrdiff_t) to };
}

// Where each case's settings differ from the defaults: the lookahead and the drive stage, which set the latency.
struct Latency
{
    float lookaheadMs, harmOs;

    void applyTo (Rig& rig) const
    {
        rig.set (ParamIDs::lookaheadMs, lookaheadMs);
        rig.set (ParamIDs::harmInMode, harmOs > 0.0f ? 1.0f : 0.0f);
        rig.set (ParamIDs::harmOs, harmOs);
        rig.set (ParamIDs::harmIn, harmOs > 0.0f ? 0.3f : 0.0f);
    }
};

// What the bypassed processor loads: the factory program "Mastering Gentle", which compresses every band.
const FactoryPreset& loadedProgram()
{
    const auto& programs = getFactoryPresets();
    const auto found = std::find_if (programs.begin(), programs.end(),
                                     [] (const FactoryPreset& p) { return p.name == "Mastering Gentle"; });
    return *found;
}

int loadedProgramIndex() { return (int) (&loadedProgram() - getFactoryPresets().data()); }

void setLoadedValues (Rig& rig)
{
    for (const auto& [id, value] : loadedProgram().values)
        rig.set (id, value);
}

// The four ways a whole set of values arrives, each set up before audio and done at `load` in the middle of a bypass;
// all of them end with the same values.
struct Load
{
    const char* what;
    std::function<void (Rig&, const Latency&)> setUp, load;
};

const std::vector<Load>& loads()
{
    static const std::vector<Load> all {
        { "factory program", [] (Rig&, const Latency&) {},
          [] (Rig& rig, const Latency& latency)
          {
        rig.p.setCurrentProgram (loadedProgramIndex());
        latency.applyTo (rig);
         } },
        { "user preset", [] (Rig&, const Latency&) {},
          [] (Rig& rig, const Latency&)
          {
        // As the preset manager loads a preset file: every value set directly between the two hooks.
        auto config = rig.p.makePresetManagerConfig();
        config.beforeLoad();
        setLoadedValues (rig);
        config.afterLoad();
         } },
        { "slot switch",
          [] (Rig& rig, const Latency&)
          {
        rig.p.copyStateToOtherSlot();
        rig.p.switchStateSlot (true);
        setLoadedValues (rig);
        rig.p.switchStateSlot (false);
         },
          [] (Rig& rig, const Latency&) { rig.p.switchStateSlot (true); } },
        { "saved state", [] (Rig&, const Latency&) {},
          [] (Rig& rig, const Latency& latency)
          {
        Rig saved (rate, rig.block);
        latency.applyTo (saved);
        setLoadedValues (saved);
        juce::MemoryBlock state;
        saved.p.getStateInformation (state);
        rig.p.setStateInformation (state.getData(), (int) state.getSize());
         } },
        };
    return all;
}

// The quietest 2.5 ms window over [from, to), as RMS.
double quietestWindow (const Signal& y, size_t from, size_t to)
{
    constexpr size_t window = 120;
    auto quietest = std::numeric_limits<double>::max();
    for (auto start = from; start + window <= to; start += 24)
        quietest = std::min (quietest, dsp_test::rms (y, start, start + window));
    return quietest;
}
} // namespace

TEST (ProcessorBypass, ALoadDuringABypassIsNotHeardAndItsEndFadesAsWithoutALoad)
{
    // A user browses presets while the host bypasses the plug-in. Until the bypass ends the host hears exactly the
    // input delayed by the latency, also across the load; then the fade back to the processed output is as clean as
    // that of a processor which had the loaded values all along, without a dropout. A load while the bypass still
    // fades in leaves that fade as clean.
    struct Case
    {
        Latency latency;
        int block;
        double loadAfterMs = 250.0; // into the bypass
    };
    std::vector<Case> cases;
    for (const auto lookaheadMs : { 0.0f, 5.0f, 10.0f })
        for (const auto harmOs : { 0.0f, 2.0f })
            cases.push_back ({ { lookaheadMs, harmOs }, 512 });
    for (const auto block : { 64, 2048 })
        cases.push_back ({ { 5.0f, 2.0f }, block });
    cases.push_back ({ { 5.0f, 0.0f }, 64, 2.0 });

    for (const auto& c : cases)
    {
        const auto at = [&] (double seconds)
        { return (size_t) (seconds * rate) / (size_t) c.block * (size_t) c.block; };
        const auto x = dsp_test::sine (700.0, rate, (int) at (1.4), 0.25f);
        const auto on = at (0.5), loadAt = at (0.5 + c.loadAfterMs / 1000.0), off = at (1.0);

        // Processed, bypassed with a load in the middle, processed again; without the load, the values are there from
        // the start.
        const auto play = [&] (Rig& rig, const Load* load)
        {
            Signal y;
            const auto add = [&] (const Signal& piece) { y.insert (y.end(), piece.begin(), piece.end()); };
            add (rig.run (slice (x, 0, on)));
            add (rig.run (slice (x, on, loadAt), true));

            if (load != nullptr)
                load->load (rig, c.latency);

            add (rig.run (slice (x, loadAt, off), true));
            add (rig.run (slice (x, off, x.size())));
            return y;
        };

        Rig steady (rate, c.block);
        c.latency.applyTo (steady);
        setLoadedValues (steady);
        const auto withoutLoad = play (steady, nullptr);
        const auto latency = (size_t) steady.p.engine.latencySamples.load();

        for (const auto& load : loads())
        {
            SCOPED_TRACE (testing::Message()
                          << load.what << " " << c.loadAfterMs << " ms into the bypass, lookahead "
                          << c.latency.lookaheadMs << " ms, " << (c.latency.harmOs > 0.0f ? "4x" : "no")
                          << " oversampling, blocks of " << c.block);
            Rig rig (rate, c.block);
            c.latency.applyTo (rig);
            load.setUp (rig, c.latency);
            const auto y = play (rig, &load);
            ASSERT_EQ ((size_t) rig.p.engine.latencySamples.load(), latency);

            for (auto i = on + bypassFade; i < off; ++i)
                ASSERT_EQ (y[i], x[i - latency]) << "the bypass heard at sample " << i;

            const auto quieter = std::min (dsp_test::rms (x, on, off), dsp_test::rms (withoutLoad, at (1.2), x.size()));

            for (const auto edge : { on, off })
            {
                const auto to = edge + bypassFade + latency + 480;
                EXPECT_LT (dsp_test::largestThirdDifference (y, edge - 480, to),
                           2.0 * dsp_test::largestThirdDifference (withoutLoad, edge - 480, to))
                    << (edge == on ? "on" : "off");
                EXPECT_GT (dsp_test::toDb (quietestWindow (y, edge - 480, to) / quieter), -3.0)
                    << (edge == on ? "on" : "off");
            }
        }
    }
}

TEST (ProcessorBypass, ABypassOnFromTheFirstBlockIsTheDelayedInputFromItsFirstSample)
{
    // A bypass that is on when audio starts has nothing to fade from.
    for (const auto block : { 64, 512 })
    {
        for (const auto lookaheadMs : { 0.0f, 5.0f })
        {
            SCOPED_TRACE (testing::Message() << "lookahead " << lookaheadMs << " ms, blocks of " << block);
            Rig rig (rate, block);
            rig.set (ParamIDs::lookaheadMs, lookaheadMs);
            rig.p.prepareToPlay (rate, block);
            const auto latency = (size_t) rig.p.getLatencySamples();

            const auto x = dsp_test::noise (4096, 0.5f, 7);
            const auto y = rig.run (x, true);

            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_EQ (y[i], i < latency ? 0.0f : x[i - latency]) << "sample " << i;
        }
    }
}

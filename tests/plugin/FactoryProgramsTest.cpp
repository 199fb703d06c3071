/*
 * Tests the processor's factory programs. It checks their names and pair counts, and that each
 * pair names a real parameter with a value on its legal grid. It checks that choosing a program
 * puts every parameter back to its default before applying that program's pairs, and asks the
 * engine to reset. It also checks that out-of-range indices, link-all, slots, flags and undo
 * history are left alone. The last two tests look at how a program and a state load interact
 * across threads. The state_testing helpers (held, value, setValue, save, load) read and write the
 * processor's parameters and state.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "plugin/FactoryPresets.h"
#include "support/TestHelpers.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace state_testing;

namespace
{
/** Moves a spread of parameters away from their defaults, so that a program must put them back. */
void moveAwayFromDefaults (QuillfenAudioProcessor& p)
{
    // The ids mix global, crossover, per-band and harmonics parameters, so a program must restore
    // both kinds.
    for (const auto* id : { "mix", "xover1", "band1_range", "band6_solo", "harmInMode", "band3_thresh", "band2_ratio" })
    {
        auto* parameter = p.apvts.getParameter (id);
        // Puts the normalised value on the far side of 0.5 from the default: a default of 0.7
        // becomes 0.1, and a default of 0.2 or 0.5 becomes 0.9.
        parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
    }
}

// An id in expected must hold that plain value; every other parameter must sit at its default,
// within 1e-4 in plain units.
void expectAllAtDefaultsExcept (const QuillfenAudioProcessor& p, const std::map<juce::String, float>& expected)
{
    for (auto* parameter : p.getParameters())
    {
        // Relies on every parameter the processor exposes being a RangedAudioParameter, since only
        // that type carries a paramID.
        const auto id = static_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        const auto it = expected.find (id);
        const auto wanted = it != expected.end() ? it->second : defaultValue (p, id);
        EXPECT_NEAR (value (p, id), wanted, 1.0e-4f) << id;
    }
}
} // namespace

TEST (FactoryPrograms, NamesAndSizes)
{
    QuillfenAudioProcessor p;
    // Program 0, Default, has no pairs, so choosing it only restores defaults.
    ASSERT_EQ (p.getNumPrograms(), 6);

    struct Case
    {
        const char* name;
        size_t pairs;
    };
    const Case cases[] { { "Default", 0 },           { "Vocal De-Ess", 12 },    { "Bass Tightener", 11 },
                         { "Mastering Gentle", 36 }, { "Presence Control", 8 }, { "Pumpy Multi", 9 } };

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (p.getProgramName (i), cases[i].name);
        // The processor's program list and the preset table must agree index by index.
        EXPECT_EQ (getFactoryPresets()[(size_t) i].name, cases[i].name);
        EXPECT_EQ (getFactoryPresets()[(size_t) i].values.size(), cases[i].pairs) << cases[i].name;
    }

    // An index past either end gives an empty name instead of failing.
    EXPECT_EQ (p.getProgramName (6), "");
    EXPECT_EQ (p.getProgramName (-1), "");
}

TEST (FactoryPrograms, EveryPairNamesAParameterAndALegalValue)
{
    QuillfenAudioProcessor p;

    for (const auto& preset : getFactoryPresets())
    {
        for (const auto& [id, plain] : preset.values)
        {
            auto* parameter = p.apvts.getParameter (id);
            ASSERT_NE (parameter, nullptr) << preset.name << ": " << id;
            // snapToLegalValue clamps to the range and rounds to its interval, so a stored value
            // that moves by more than 1e-4 lies outside the range or off its steps.
            EXPECT_NEAR (parameter->getNormalisableRange().snapToLegalValue (plain), plain, 1.0e-4f)
                << preset.name << ": " << id;
        }
    }
}

TEST (FactoryPrograms, OutOfRangeIndexChangesNothing)
{
    QuillfenAudioProcessor p;
    // A non-zero current program makes it visible if an invalid index resets or overwrites it.
    p.setCurrentProgram (2);
    moveAwayFromDefaults (p);
    const auto before = held (p);

    for (const int index : { -1, 6, 1000 })
    {
        // Cleared before each call, so a reset request raised by that call alone would show.
        p.engine.resetRequested.store (false);
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 2) << index;
        EXPECT_EQ (held (p), before) << index;
        EXPECT_FALSE (p.engine.resetRequested.load()) << index;
    }
}

TEST (FactoryPrograms, ProgramsSetTheirValuesOverDefaults)
{
    std::map<juce::String, float> mastering;
    // Mastering Gentle gives every band the same six values: six bands times six gives the 36
    // pairs counted in NamesAndSizes.
    for (int b = 0; b < numBands; ++b)
        for (const auto& [name, v] : std::map<const char*, float> { { "thresh", -22.0f },
                                                                    { "ratio", 2.0f },
                                                                    { "knee", 8.0f },
                                                                    { "attack", 30.0f },
                                                                    { "release", 250.0f },
                                                                    { "detector", 0.0f } })
            mastering[bandParameterId (b, name)] = v;

    struct Case
    {
        int index;
        std::map<juce::String, float> expected;
    };
    const Case cases[] {
        { 0, {} },
        { 3, mastering },
        { 1,
          { { "band5_thresh", -30.0f },
            { "band5_ratio", 6.0f },
            { "band5_attack", 0.5f },
            { "band5_release", 60.0f },
            { "band5_detHpfHz", 200.0f },
            { "band6_thresh", -28.0f },
            { "band6_ratio", 8.0f },
            { "band6_attack", 0.3f },
            { "band6_release", 50.0f },
            { "band6_detHpfHz", 200.0f },
            { "xover4", 5000.0f },
            { "xover5", 9000.0f } } },
        { 2,
          { { "xover1", 100.0f },
            { "xover2", 300.0f },
            { "band1_thresh", -26.0f },
            { "band1_ratio", 5.0f },
            { "band1_attack", 15.0f },
            { "band1_release", 180.0f },
            { "band1_makeup", 2.0f },
            { "band1_detHpfHz", 30.0f },
            { "band2_thresh", -22.0f },
            { "band2_ratio", 3.5f },
            { "band2_release", 150.0f } } },
        { 4,
          { { "band4_thresh", -26.0f },
            { "band4_ratio", 3.0f },
            { "band4_attack", 5.0f },
            { "band4_release", 120.0f },
            { "band5_thresh", -24.0f },
            { "band5_ratio", 3.0f },
            { "band5_attack", 5.0f },
            { "band5_release", 120.0f } } },
        { 5,
          { { "band1_thresh", -28.0f },
            { "band1_ratio", 8.0f },
            { "band1_attack", 8.0f },
            { "band1_release", 90.0f },
            { "band1_makeup", 3.0f },
            { "band2_thresh", -24.0f },
            { "band2_ratio", 6.0f },
            { "band2_release", 110.0f },
            { "harmOut", 0.25f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("program " + std::to_string (c.index));

        // Start from another program, so that this one must put back every value that one set.
        QuillfenAudioProcessor p;
        // Program 3 touches every band's dynamics, so it is the hardest start to undo; when 3
        // itself is under test, program 5 is the start instead.
        p.setCurrentProgram (c.index == 3 ? 5 : 3);
        moveAwayFromDefaults (p);
        p.engine.resetRequested.store (false);

        p.setCurrentProgram (c.index);

        EXPECT_EQ (p.getCurrentProgram(), c.index);
        expectAllAtDefaultsExcept (p, c.expected);
        // Every program choice, Default included, must ask the engine to reset.
        EXPECT_TRUE (p.engine.resetRequested.load());
    }
}

TEST (FactoryPrograms, LinkAllCopiesNothingAndTheSnapshotFollows)
{
    QuillfenAudioProcessor p;
    p.setLinkAll (true);

    // Program 2 sets only bands 1 and 2 among the bands, with link-all on.
    p.setCurrentProgram (2);

    EXPECT_EQ (value (p, "band1_thresh"), -26.0f);
    EXPECT_EQ (value (p, "band2_thresh"), -22.0f);
    for (int b = 2; b < numBands; ++b)
    {
        // Bands 3 to 6 keep their defaults, so link-all did not spread the program's band 1 values
        // to the others.
        EXPECT_EQ (value (p, bandParameterId (b, "thresh")), -18.0f) << "band " << b + 1;
        EXPECT_EQ (value (p, bandParameterId (b, "ratio")), 4.0f) << "band " << b + 1;
        EXPECT_EQ (value (p, bandParameterId (b, "release")), 120.0f) << "band " << b + 1;
    }

    const float expectedSnapshot[] { -26.0f, -22.0f, -18.0f, -18.0f, -18.0f, -18.0f };
    // The per-band threshold snapshot must match the program's values, not stay at the pre-program
    // defaults.
    for (int b = 0; b < numBands; ++b)
        EXPECT_EQ (p.getThresholdSnapshot (b), expectedSnapshot[b]) << "band " << b + 1;

    EXPECT_TRUE (p.isLinkAll());

    // Link-all still works after the program.
    setValue (p, "band3_ratio", 10.0f);
    EXPECT_EQ (value (p, "band1_ratio"), 10.0f);
}

TEST (FactoryPrograms, LeaveSlotsFlagsAndUndoAlone)
{
    QuillfenAudioProcessor p;
    setValue (p, "band1_knee", 4.0f);
    p.switchStateSlot (true);
    setValue (p, "band2_knee", 6.0f);
    p.copyStateToOtherSlot();
    // An undoable property change gives the undo manager history, so canUndo shows whether the
    // program cleared it.
    p.undoManager.beginNewTransaction();
    p.apvts.state.setProperty ("edited", true, &p.undoManager);
    const auto before = held (p);

    p.setCurrentProgram (3);

    const auto after = held (p);
    EXPECT_EQ (after.slotA, before.slotA);
    EXPECT_EQ (after.slotB, before.slotB);
    EXPECT_EQ (after.usingB, before.usingB);
    EXPECT_EQ (after.linkAll, before.linkAll);
    EXPECT_EQ (after.dspVersion, before.dspVersion);
    EXPECT_TRUE (p.undoManager.canUndo());
}

TEST (FactoryPrograms, AProgramFromTheHostsThreadIsAnnouncedThereOnlyAndAStateLoadedAfterItIsAnnouncedOverIt)
{
    // What the processor's listeners (the host's client among them) hear, on the message thread and on the host's.
    struct Heard : juce::AudioProcessorListener
    {
        std::mutex lock;
        std::map<int, float> onHostThread;
        // Any report from the message thread counts here; the test expects none.
        int onMessageThread = 0;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            const std::scoped_lock l (lock);

            // Reports that arrive on the message thread only increase the count, while reports on
            // the host's thread keep the last value per parameter index.
            if (juce::MessageManager::existsAndIsCurrentThread())
                ++onMessageThread;
            else
                onHostThread[index] = value;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    QuillfenAudioProcessor edited;
    setValue (edited, "mix", 1.5f);
    setValue (edited, "band1_thresh", -45.0f);
    juce::MemoryBlock session;
    edited.getStateInformation (session);

    for (const auto programFirst : { true, false })
    {
        SCOPED_TRACE (programFirst ? "program, then state" : "state alone");
        QuillfenAudioProcessor p;
        Heard heard;
        p.addListener (&heard);

        // The program and the state load run on a non-message thread, standing for the host's
        // thread.
        std::thread (
            [&]
            {
            if (programFirst)
                p.setCurrentProgram (2);

            p.setStateInformation (session.getData(), (int) session.getSize());

            // The framework's client hears nothing while a state loads; its controller then asks for the program.
            {
                const std::scoped_lock l (heard.lock);
                // Drops what the program and the load reported, so only what follows the load is
                // compared.
                heard.onHostThread.clear();
            }

            // This is the only call on this thread after the clear, so any host-thread report in
            // the check below comes from it.
            p.getCurrentProgram();
        }).join();

        // The predicate never turns true, so the loop runs for its full limit and delivers any
        // queued message-thread reports before the count is read.
        testing_support::runMessageLoopUntil ([] { return false; }, 100);
        p.removeListener (&heard);

        EXPECT_EQ (heard.onMessageThread, 0);

        // After a program, every loaded value is heard again, once; a state alone leaves the host's record alone.
        std::map<int, float> loaded;
        // With a program first, the expected reports are every parameter's current normalised
        // value; with the state alone, the expectation stays empty.
        if (programFirst)
            for (auto* parameter : p.getParameters())
                loaded[parameter->getParameterIndex()] = parameter->getValue();

        EXPECT_EQ (heard.onHostThread, loaded);
        // The saved mix of 1.5 must read back as normalised 0.75 in both runs, so the loaded
        // state's value wins over the program's.
        EXPECT_EQ (p.apvts.getParameter ("mix")->getValue(), 0.75f);
    }
}

TEST (FactoryPrograms, AProgramAndAStateAppliedOnTwoThreadsAtOnceEndAsOneWholeSet)
{
    QuillfenAudioProcessor edited;
    moveAwayFromDefaults (edited);
    const auto session = save (edited);

    QuillfenAudioProcessor programmed, restored;
    programmed.setCurrentProgram (3);
    load (restored, session);
    // The two acceptable outcomes are the whole parameter set of program 3 or the whole set of the
    // saved session.
    const auto asProgram = held (programmed).parameters, asSession = held (restored).parameters;

    // The program starts a little later on each attempt, so that it meets every stage of the load.
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        QuillfenAudioProcessor p;
        // Spin barrier: each thread decrements and then waits until both have arrived, so the two
        // threads start as close together as they can.
        std::atomic<int> waiting { 2 };
        const auto startTogether = [&waiting] (std::chrono::microseconds delay)
        {
            --waiting;
            while (waiting.load() > 0)
            {
            }

            // Busy-waits instead of sleeping, so delays of tens of microseconds are kept; attempt
            // 199 waits 1990 µs.
            for (const auto end = std::chrono::steady_clock::now() + delay; std::chrono::steady_clock::now() < end;)
            {
            }
        };

        std::thread host (
            [&]
            {
            startTogether ({});
            load (p, session);
        });
        std::thread other (
            [&]
            {
            startTogether (std::chrono::microseconds (attempt * 10));
            p.setCurrentProgram (3);
        });
        host.join();
        other.join();

        const auto now = held (p).parameters;
        // Any mix of the two parameter sets fails this check.
        ASSERT_TRUE (now == asProgram || now == asSession) << "attempt " << attempt;
    }
}

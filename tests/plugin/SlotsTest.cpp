/*
 * Tests the processor's A/B state slots and its link-all mode through live parameter values, the
 * per-band threshold snapshot and the stored slot trees. Switching stores the live set into the
 * slot being left and loads the other slot, while copying fills only the inactive slot. With
 * link-all on, editing one band's parameter spreads the edit to the other bands, and thresholds
 * move by the same decibel offset from the snapshot. Edits from a thread other than the test's
 * own, and values loaded while a slot is entered, are not spread.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"

#include <thread>

using namespace state_testing;

namespace
{
// Reads each band's live threshold in dB, in band order, so a whole row can be compared at once.
std::vector<float> thresholds (const QuillfenAudioProcessor& p)
{
    std::vector<float> t;
    for (int b = 0; b < numBands; ++b)
        t.push_back (value (p, bandParameterId (b, "thresh")));
    return t;
}

// The processor's recorded per-band thresholds, from which linked moves are measured; they can
// differ from thresholds() after edits that are not recorded.
std::vector<float> snapshot (const QuillfenAudioProcessor& p)
{
    std::vector<float> s;
    for (int b = 0; b < numBands; ++b)
        s.push_back (p.getThresholdSnapshot (b));
    return s;
}

// The sizes must match first because the loop indexes both vectors; each band is then allowed 1e-4
// dB so that float rounding from linked moves still passes.
void expectNear (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-4f) << what << ", band " << i + 1;
}
} // namespace

//==============================================================================
TEST (Slots, SwitchingStoresTheLiveSetAndEntersTheOtherSlot)
{
    QuillfenAudioProcessor p;
    setValue (p, "band2_ratio", 6.0f);

    // Leaving A stores the live 6 in slot A, and entering B loads its defaults, where band2_ratio
    // is 4.
    p.switchStateSlot (true);
    EXPECT_TRUE (p.isUsingB());
    EXPECT_EQ (valuesOf (p.getSlotA())["band2_ratio"], 6.0f);
    EXPECT_EQ (value (p, "band2_ratio"), 4.0f) << "slot B holds the defaults";

    // Switching to the slot already active does nothing at all.
    setValue (p, "band2_ratio", 9.0f);
    // Cleared first, so the check below shows that the repeated switch requested no reset.
    p.engine.resetRequested.store (false);
    p.switchStateSlot (true);
    EXPECT_EQ (value (p, "band2_ratio"), 9.0f);
    // Slot B still holding 4 shows that the repeated switch did not store the live 9 either.
    EXPECT_EQ (valuesOf (p.getSlotB())["band2_ratio"], 4.0f);
    EXPECT_FALSE (p.engine.resetRequested.load());
}

TEST (Slots, EachSlotReturnsItsOwnEdits)
{
    QuillfenAudioProcessor p;
    setValue (p, "band1_attack", 25.0f);
    p.switchStateSlot (true);
    setValue (p, "band1_attack", 80.0f);
    setValue (p, "outputTrim", -6.0f);

    p.switchStateSlot (false);
    EXPECT_EQ (value (p, "band1_attack"), 25.0f);
    EXPECT_EQ (value (p, "outputTrim"), 0.0f);

    p.switchStateSlot (true);
    EXPECT_EQ (value (p, "band1_attack"), 80.0f);
    EXPECT_EQ (value (p, "outputTrim"), -6.0f);

    // Editing the live set never reaches into a slot directly.
    setValue (p, "band1_attack", 150.0f);
    // B holds the 80 that was stored on leaving B; the live 150 only reaches a slot at the next
    // switch away.
    EXPECT_EQ (valuesOf (p.getSlotB())["band1_attack"], 80.0f);
}

TEST (Slots, CopyFillsTheOtherSlotOnly)
{
    // Runs once from each slot, so the copy is checked in both directions.
    for (const bool fromB : { false, true })
    {
        SCOPED_TRACE (fromB ? "from B" : "from A");

        QuillfenAudioProcessor p;
        p.switchStateSlot (fromB);
        setValue (p, "band3_makeup", 4.5f);
        // Taken before copying, so the comparison afterwards shows that the active slot's stored
        // tree is left untouched.
        const auto activeBefore = valuesOf (fromB ? p.getSlotB() : p.getSlotA());

        p.copyStateToOtherSlot();

        EXPECT_EQ (p.isUsingB(), fromB);
        EXPECT_EQ (value (p, "band3_makeup"), 4.5f);
        EXPECT_EQ (valuesOf (fromB ? p.getSlotA() : p.getSlotB())["band3_makeup"], 4.5f);
        EXPECT_EQ (valuesOf (fromB ? p.getSlotB() : p.getSlotA()), activeBefore);

        p.switchStateSlot (! fromB);
        EXPECT_EQ (value (p, "band3_makeup"), 4.5f);
    }
}

TEST (Slots, EverySwitchClearsUndoAndRequestsAReset)
{
    QuillfenAudioProcessor p;

    int edits = 0;

    for (const bool toB : { true, false, true })
    {
        // Each round records one undoable property change, so canUndo is true right before the
        // switch; the switch must then leave nothing to undo and set resetRequested again.
        p.undoManager.beginNewTransaction();
        p.apvts.state.setProperty ("edits", ++edits, &p.undoManager);
        ASSERT_TRUE (p.undoManager.canUndo());
        p.engine.resetRequested.store (false);

        p.switchStateSlot (toB);

        EXPECT_FALSE (p.undoManager.canUndo()) << "to " << (toB ? "B" : "A");
        EXPECT_TRUE (p.engine.resetRequested.load()) << "to " << (toB ? "B" : "A");
    }
}

//==============================================================================
TEST (LinkAll, CopiesBandValuesButNeverSwitches)
{
    struct Case
    {
        const char* shortName;
        float value;
        bool linked;
    };
    const Case cases[] {
        { "ratio", 8.0f, true },      { "knee", 5.5f, true },   { "attack", 42.0f, true }, { "release", 900.0f, true },
        { "makeup", -3.5f, true },    { "range", 24.0f, true }, { "mode", 1.0f, true },    { "detector", 0.0f, true },
        { "detHpfHz", 150.0f, true }, { "on", 0.0f, false },    { "solo", 1.0f, false },   { "mute", 1.0f, false },
    };

    for (const auto& c : cases)
    {
        QuillfenAudioProcessor p;
        p.setLinkAll (true);
        // Band 1's value is read before any edit and serves as the default that unlinked bands
        // must keep; band 2 (index 1) is the band edited.
        const auto defaultValue = value (p, bandParameterId (0, c.shortName));

        setValue (p, bandParameterId (1, c.shortName), c.value);

        for (int b = 0; b < numBands; ++b)
        {
            // The edited band always takes the new value, and the other bands take it only for
            // linked names; on, solo and mute stay per band.
            const auto expected = (b == 1 || c.linked) ? c.value : defaultValue;
            EXPECT_EQ (value (p, bandParameterId (b, c.shortName)), expected) << c.shortName << ", band " << b + 1;
        }
    }
}

TEST (LinkAll, OffMeansEachBandAlone)
{
    QuillfenAudioProcessor p;
    setValue (p, "band2_ratio", 8.0f);
    setValue (p, "band2_thresh", -30.0f);

    EXPECT_EQ (value (p, "band1_ratio"), 4.0f);
    expectNear (thresholds (p), { -18, -30, -18, -18, -18, -18 }, "thresholds");
    expectNear (snapshot (p), { -18, -30, -18, -18, -18, -18 }, "snapshot records the edit");
}

TEST (LinkAll, ThresholdsMoveByTheSameDecibels)
{
    QuillfenAudioProcessor p;
    setValue (p, "band2_thresh", -30.0f);
    p.setLinkAll (true);

    // Worked: band 1's snapshot is -18, so moving it to -24 is -6 dB; band 2 goes from -30 to -36
    // and the rest go from -18 to -24.
    setValue (p, "band1_thresh", -24.0f);

    expectNear (thresholds (p), { -24, -36, -24, -24, -24, -24 }, "thresholds");
    expectNear (snapshot (p), thresholds (p), "snapshot");
}

TEST (LinkAll, ClampedThresholdsMoveOnFromTheClamp)
{
    QuillfenAudioProcessor p;
    setValue (p, "band2_thresh", -58.0f);
    p.setLinkAll (true);

    // Band 2 would reach -64 but stops at the bottom of the range, -60; the next +6 dB starts from
    // -60 and gives -54.
    setValue (p, "band1_thresh", -24.0f);
    expectNear (thresholds (p), { -24, -60, -24, -24, -24, -24 }, "down by 6 dB");

    setValue (p, "band1_thresh", -18.0f);
    expectNear (thresholds (p), { -18, -54, -18, -18, -18, -18 }, "back up by 6 dB");

    // And at the top of the range.
    setValue (p, "band3_thresh", -2.0f);
    expectNear (thresholds (p), { -2, -38, -2, -2, -2, -2 }, "up to -2 dB");
    // Band 2 moves from -38 to 0, which is +38 dB; the other bands, at -2, would reach 36 and stop
    // at the top, 0.
    setValue (p, "band2_thresh", 0.0f);
    expectNear (thresholds (p), { 0, 0, 0, 0, 0, 0 }, "up by 38 dB, the others stopping at 0");
    // All bands are at 0, so -10 dB takes each of them to -10: moves start from the clamped
    // values, not from any value beyond the range.
    setValue (p, "band2_thresh", -10.0f);
    expectNear (thresholds (p), { -10, -10, -10, -10, -10, -10 }, "down by 10 dB from the clamp");
}

TEST (LinkAll, ChangesFromAnotherThreadAreNeitherLinkedNorRecorded)
{
    QuillfenAudioProcessor p;
    p.setLinkAll (true);

    // What a host does from its audio thread.
    std::thread host (
        [&p]
        {
        setValue (p, "band2_ratio", 8.0f);
        setValue (p, "band1_thresh", -30.0f);
    });
    // Joined before any check, so both edits from the other thread have landed.
    host.join();

    EXPECT_EQ (value (p, "band2_ratio"), 8.0f);
    EXPECT_EQ (value (p, "band1_ratio"), 4.0f);
    expectNear (thresholds (p), { -30, -18, -18, -18, -18, -18 }, "thresholds");
    // The snapshot is unchanged, because the edit from the other thread was not recorded.
    expectNear (snapshot (p), { -18, -18, -18, -18, -18, -18 }, "snapshot as before");

    // Switching link-all on again first catches up with what the host did.
    p.setLinkAll (true);
    // Calling setLinkAll(true) while it is already on still refreshes the snapshot from the live
    // thresholds.
    expectNear (snapshot (p), { -30, -18, -18, -18, -18, -18 }, "snapshot refreshed");

    setValue (p, "band1_thresh", -33.0f);
    // Worked: band 1's snapshot is now -30, so -33 is -3 dB, and the other bands move from -18 to
    // -21.
    expectNear (thresholds (p), { -33, -21, -21, -21, -21, -21 }, "linked from the current thresholds");
}

TEST (LinkAll, TargetsLandOnTheParameterGrid)
{
    QuillfenAudioProcessor p;

    struct Case
    {
        float requested, expected;
    };
    // Thresholds snap to 0.1 dB steps and clamp at 0: -24.06 becomes -24.1, -24.04 becomes -24.0,
    // -60.04 becomes -60.0 and 3 becomes 0.
    const Case cases[] { { -24.06f, -24.1f }, { -24.04f, -24.0f }, { -60.04f, -60.0f }, { 3.0f, 0.0f } };

    for (const auto& c : cases)
    {
        setValue (p, "band2_thresh", c.requested);
        EXPECT_NEAR (value (p, "band2_thresh"), c.expected, 1.0e-5f) << c.requested;
    }

    // A linked move carries float noise (-18 + -6.7); the other bands still land on a 0.1 dB step.
    setValue (p, "band2_thresh", -30.3f);
    p.setLinkAll (true);
    setValue (p, "band1_thresh", -24.7f);

    const auto& range = p.apvts.getParameter ("band2_thresh")->getNormalisableRange();
    for (int b = 0; b < numBands; ++b)
    {
        const auto t = value (p, bandParameterId (b, "thresh"));
        // Each value must already equal its own snapped value, so it sits exactly on the grid.
        EXPECT_EQ (t, range.snapToLegalValue (t)) << "band " << b + 1;
    }
    // Worked: band 1 moves from -18 to -24.7, which is -6.7 dB, so band 2 goes from -30.3 to -37.0
    // once snapped.
    expectNear (thresholds (p), { -24.7f, -37.0f, -24.7f, -24.7f, -24.7f, -24.7f }, "thresholds");
}

TEST (LinkAll, NothingIsLinkedWhileASlotIsEntered)
{
    QuillfenAudioProcessor p;
    // Made in B while link-all is off, so band 2's ratio and band 5's threshold are stored there
    // unlinked.
    p.switchStateSlot (true);
    setValue (p, "band2_ratio", 12.0f);
    setValue (p, "band5_thresh", -40.0f);
    p.switchStateSlot (false);

    p.setLinkAll (true);
    // Entering B with link-all on loads B's values without spreading them, and the snapshot is
    // taken from the entered thresholds.
    p.switchStateSlot (true);

    EXPECT_EQ (value (p, "band2_ratio"), 12.0f);
    EXPECT_EQ (value (p, "band1_ratio"), 4.0f);
    expectNear (thresholds (p), { -18, -18, -18, -18, -40, -18 }, "thresholds");
    expectNear (snapshot (p), thresholds (p), "snapshot follows the entered slot");
}

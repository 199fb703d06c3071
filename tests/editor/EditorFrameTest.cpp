// The editor's frames: how vertical blanks are spaced into frames, and what one frame reads from the engine and the
// processor (meters, gain readouts, the header's slot, link and undo states, a program the host chose). Frames are
// driven by hand here, without running the message loop in between, so no real frame interferes.

#include "EditorTestSupport.h"

#include "plugin/FactoryPresets.h"

using namespace editor_testing;

namespace
{
void setPlain (QuillfenAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* p = processor.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

float getPlain (QuillfenAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

void runFrames (QuillfenAudioProcessorEditor& e, int count, float deltaMs = 16.0f)
{
    for (int i = 0; i < count; ++i)
        Access::onFrame (e, deltaMs);
}
} // namespace

TEST (EditorFrames, VerticalBlanksAreSpacedIntoFrames)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;

    // The running intro adds each frame's time step to its elapsed time: that is how the steps are seen here.
    Access::restartIntro (e);
    Access::intro (e).state = ostryn4::glass::IntroAnimation::running;
    Access::lastFrameTime (e) = -1.0;
    Access::lastAcceptedVBlank (e) = -1.0;

    struct Step
    {
        double seconds;
        bool frame;
        float deltaMs;
        const char* what;
    };
    const Step steps[] {
        { 0.0, true, 16.666666f, "first frame" },
        { 0.008, false, 0.0f, "8 ms later: too soon" },
        { 0.0125, true, 12.5f, "exactly 12.5 ms after the last frame" },
        { 0.0205, false, 0.0f, "8 ms later again" },
        { 0.025, true, 12.5f, "12.5 ms after the last frame" },
        { 0.041, true, 16.0f, "16 ms" },
        { 0.030, true, 0.0f, "time going back: no time passed" },
        { 0.036, false, 0.0f, "6 ms after that" },
        { 0.5, true, 100.0f, "a gap of 470 ms counts as 100" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto elapsedBefore = Access::intro (e).elapsedMs;
        const auto acceptedBefore = Access::lastAcceptedVBlank (e);

        Access::onVBlank (e, step.seconds);

        // The watchdog hears of every vertical blank, skipped or not, and so stays quiet.
        EXPECT_DOUBLE_EQ (Access::frameWatchdog (e).lastExternalFrameTime, step.seconds);
        EXPECT_DOUBLE_EQ (Access::lastAcceptedVBlank (e), step.frame ? step.seconds : acceptedBefore);
        EXPECT_NEAR (Access::intro (e).elapsedMs - elapsedBefore, step.deltaMs, 1.0e-3f);
    }

    // A hidden editor takes no vertical blanks and no frames.
    editor->setVisible (false);
    const auto elapsed = Access::intro (e).elapsedMs;
    Access::onVBlank (e, 1.0);
    Access::onFrame (e, 16.0f);
    EXPECT_DOUBLE_EQ (Access::frameWatchdog (e).lastExternalFrameTime, 0.5);
    EXPECT_FLOAT_EQ (Access::intro (e).elapsedMs, elapsed);

    // Shown again, the intro goes on from where it paused.
    editor->setVisible (true);
    Access::onFrame (e, 16.0f);
    EXPECT_FLOAT_EQ (Access::intro (e).elapsedMs, elapsed + 16.0f);
}

TEST (EditorFrames, MetersGainReadoutsAndGlowFollowTheEngine)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;
    auto& engine = processor.engine;
    auto& in = Access::inputMeter (e);
    auto& out = Access::outputMeter (e);

    engine.inputPeakDb = -6.0f;
    engine.inputRmsDb = -12.0f;
    engine.outputPeakDb = -3.0f;
    engine.outputRmsDb = -9.0f;
    engine.bandGainChangeDb[2] = -6.0f;
    engine.bandGainChangeDb[4] = 3.0f;

    // One frame: the meters move by their ballistics toward the engine's block levels.
    Access::onFrame (e, 16.0f);
    EXPECT_NEAR (in.getShownPeakDb(), -100.0f + 94.0f * 0.85f, 1.0e-3f);
    EXPECT_NEAR (out.getShownRmsDb(), -100.0f + 91.0f * 0.5f, 1.0e-3f);

    // The glow counts reduction only (the lift of band 5 counts 0): 6 dB of 24, smoothed by 0.18 a frame.
    EXPECT_NEAR (Access::harmonicsGlow (e), 0.25f * 0.18f, 1.0e-5f);

    runFrames (e, 100);
    EXPECT_NEAR (in.getShownPeakDb(), -6.0f, 0.05f);
    EXPECT_NEAR (in.getShownRmsDb(), -12.0f, 0.05f);
    EXPECT_NEAR (out.getShownPeakDb(), -3.0f, 0.05f);
    EXPECT_NEAR (out.getShownRmsDb(), -9.0f, 0.05f);
    EXPECT_NEAR (Access::harmonicsGlow (e), 0.25f, 1.0e-3f);

    auto& display = Access::display (e);
    EXPECT_EQ (display.getGainChangeLabel (2), "-6.0");
    EXPECT_EQ (display.getGainChangeLabel (4), "+3.0 LIFT");
    EXPECT_EQ (display.getGainChangeLabel (0), "0.0");

    // Input drive lights the row too; silence lets everything fall back.
    setPlain (processor, "harmIn", 1.0f);
    engine.inputPeakDb = -100.0f;
    engine.bandGainChangeDb[2] = 0.0f;
    runFrames (e, 100);
    EXPECT_NEAR (Access::harmonicsGlow (e), 0.75f, 1.0e-3f);
    EXPECT_LT (in.getShownPeakDb(), -60.0f);
    EXPECT_EQ (display.getGainChangeLabel (2), "0.0");
}

TEST (EditorFrames, HeaderFollowsTheProcessorAfterAStateLoad)
{
    // A state saved with slot B active and link-all on, loaded by the host while the editor is open.
    juce::MemoryBlock linkedInB, plainInA;
    {
        QuillfenAudioProcessor source;
        source.getStateInformation (plainInA);
        source.switchStateSlot (true);
        source.setLinkAll (true);
        source.getStateInformation (linkedInB);
    }

    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;
    const auto header = Access::headerButtons (e);

    struct Case
    {
        const juce::MemoryBlock* state;
        bool usingB, linked;
    };
    const Case cases[] { { &linkedInB, true, true }, { &plainInA, false, false }, { &linkedInB, true, true } };

    for (const auto& c : cases)
    {
        processor.setStateInformation (c.state->getData(), (int) c.state->getSize());
        ASSERT_EQ (processor.isUsingB(), c.usingB);
        Access::onFrame (e, 16.0f);
        EXPECT_EQ (header[0]->getToggleState(), ! c.usingB) << "A";
        EXPECT_EQ (header[1]->getToggleState(), c.usingB) << "B";
        EXPECT_EQ (header[5]->getToggleState(), c.linked) << "LINK ALL";
    }

    // The button shows what edits do: with it on, a ratio edit reaches every band.
    ASSERT_TRUE (header[5]->getToggleState());
    setPlain (processor, "band2_ratio", 8.0f);
    EXPECT_FLOAT_EQ (getPlain (processor, "band5_ratio"), 8.0f);
}

TEST (EditorFrames, UndoAndRedoAreEnabledByTheHistory)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;
    auto* undo = Access::headerButtons (e)[3];
    auto* redo = Access::headerButtons (e)[4];

    Access::onFrame (e, 16.0f);
    EXPECT_FALSE (undo->isEnabled());
    EXPECT_FALSE (redo->isEnabled());

    editor->grabKeyboardFocus();
    ASSERT_TRUE (editor.window().key (juce::KeyPress ('s', 0, 's')));
    Access::onFrame (e, 16.0f);
    EXPECT_TRUE (undo->isEnabled());
    EXPECT_FALSE (redo->isEnabled());

    editor.window().click (editor.centreOf (*undo));
    EXPECT_FLOAT_EQ (getPlain (processor, "band1_solo"), 0.0f);
    Access::onFrame (e, 16.0f);
    EXPECT_FALSE (undo->isEnabled());
    EXPECT_TRUE (redo->isEnabled());

    editor.window().click (editor.centreOf (*redo));
    EXPECT_FLOAT_EQ (getPlain (processor, "band1_solo"), 1.0f);
    Access::onFrame (e, 16.0f);
    EXPECT_TRUE (undo->isEnabled());
    EXPECT_FALSE (redo->isEnabled());
}

TEST (EditorFrames, AProgramTheHostChoseShowsWithoutBeingAppliedAgain)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;
    auto& box = Access::presetBox (e);
    auto& manager = Access::presetManager (e);

    int boxChanges = 0;
    const auto boxAction = box.onChange;
    box.onChange = [&]
    {
        ++boxChanges;
        boxAction();
    };

    manager.currentPresetName = "Mine";
    processor.setCurrentProgram (3);
    Access::onFrame (e, 16.0f);

    EXPECT_EQ (box.getSelectedId(), 4);
    EXPECT_EQ (box.getText(), getFactoryPresets()[3].name);
    EXPECT_TRUE (manager.currentPresetName.isEmpty());
    EXPECT_EQ (boxChanges, 0);

    // An edit after the program survives the frames, which then name no preset.
    setPlain (processor, "band1_thresh", -40.0f);
    Access::onFrame (e, 16.0f);
    Access::onFrame (e, 16.0f);
    EXPECT_FLOAT_EQ (getPlain (processor, "band1_thresh"), -40.0f);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (boxChanges, 0);

    // Chosen in the box itself: the program is applied once and shown.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (boxChanges, 1);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    Access::onFrame (e, 16.0f);
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (boxChanges, 1);
}

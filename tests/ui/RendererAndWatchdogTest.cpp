/*
 * Tests two UI pieces without a display server. The renderer choice reads two environment integers
 * and picks a rendering engine index from a window's engine names. The frame watchdog delivers
 * timed frames from its own timer while no outside vertical blanks arrive. The renderer tests go
 * from the integer reader, to the pure choice function, to RendererChoice applied to a FakeEditor
 * whose FakePeer records engine switches. The watchdog tests replay scripted timelines of ticks,
 * vblanks and activity changes through run(), which drives a FrameWatchdog on a fake clock and
 * collects every frame with its step.
 */
#include <gtest/gtest.h>

#include "support/ScopedEnvironment.h"
#include "ui/FrameWatchdog.h"
#include "ui/RendererChoice.h"

#include <algorithm>
#include <climits>
#include <vector>

using namespace ostryn4::ui;

namespace
{
using testing_support::ScopedEnvironment;

constexpr auto enableName = "OSTRYN4_ENABLE_NATIVE_RENDERER";
constexpr auto forceName = "OSTRYN4_FORCE_SOFTWARE_RENDERER";
} // namespace

TEST (RendererChoice, EnvironmentIntegers)
{
    struct Case
    {
        const char* value;
        long expected;
    };
    // The expected values show base ten only ("0x10" reads as 0). Leading spaces are skipped and
    // trailing text is ignored. Out-of-range numbers clamp to LONG_MAX or LONG_MIN. Unset, empty
    // or non-numeric values give 0.
    const Case cases[] {
        { nullptr, 0 },
        { "", 0 },
        { "yes", 0 },
        { "1", 1 },
        { "2", 2 },
        { "-1", -1 },
        { " 3", 3 },
        { "4abc", 4 },
        { "0x10", 0 },
        { "99999999999999999999999999", LONG_MAX },
        { "-99999999999999999999999999", LONG_MIN },
    };

    for (const auto& c : cases)
    {
        // Sets the variable for this iteration only; a null value stands for an unset variable, as
        // the failure message shows.
        const ScopedEnvironment env (enableName, c.value);
        EXPECT_EQ (detail::readEnvironmentInteger (enableName), c.expected)
            << (c.value != nullptr ? c.value : "(unset)");
    }
}

TEST (RendererChoice, ChoosingTheEngine)
{
    const juce::StringArray windows { "Software Renderer", "Direct2D" };
    const juce::StringArray mac { "CoreGraphics Renderer", "Software Renderer" };
    const juce::StringArray softwareOnly { "Software Renderer" };
    const juce::StringArray wrongCase { "direct2d", "software renderer" };

    struct Case
    {
        const char* what;
        juce::StringArray names;
        long enable, force;
        int expected;
    };
    // expected is an index into names. In the first list Direct2D is index 1, while in the
    // reversed list software is 1. Any nonzero enable counts, even -1, and any nonzero force wins.
    // With no exactly named native or software engine the result is -1.
    const Case cases[] {
        { "nothing set: software", windows, 0, 0, 0 },
        { "enable: native", windows, 1, 0, 1 },
        { "enable -1 counts as set", windows, -1, 0, 1 },
        { "force wins", windows, 1, 1, 0 },
        { "force alone", windows, 0, 5, 0 },
        { "native on the other platform", mac, 2, 0, 0 },
        { "software there", mac, 0, 0, 1 },
        { "no native engine: leave it", softwareOnly, 1, 0, -1 },
        { "exact names only", wrongCase, 1, 0, -1 },
        { "exact names only, software", wrongCase, 0, 0, -1 },
        { "no engines at all", {}, 0, 0, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (detail::chooseRenderingEngine (c.names, c.enable, c.force), c.expected) << c.what;
}

namespace
{
/** A window that offers a chosen list of rendering engines and records switches, without a display server. */
class FakePeer : public juce::ComponentPeer
{
public:
    FakePeer (juce::Component& c, juce::StringArray enginesToOffer)
        : juce::ComponentPeer (c, 0)
        , engines (std::move (enginesToOffer))
    {
    }

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    // Keeps the bounds so getBounds, contains and the coordinate conversions agree with each
    // other.
    void setBounds (const juce::Rectangle<int>& r, bool) override { bounds = r; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    // Local and global points differ only by the window's position, as on a single flat desktop.
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return engines; }
    int getCurrentRenderingEngine() const override { return current; }
    // Counts calls so the tests can see the choice switched the engine exactly once.
    void setCurrentRenderingEngine (int index) override
    {
        current = index;
        ++switches;
    }

    juce::StringArray engines;
    juce::Rectangle<int> bounds;
    // -1 until an engine is set, so it stays -1 in the cases where the choice leaves the engine
    // alone.
    int current = -1;
    int switches = 0;
};

class FakeEditor : public juce::Component
{
public:
    explicit FakeEditor (juce::StringArray enginesToOffer)
        : engines (std::move (enginesToOffer))
    {
    }

    // addToDesktop creates the window through this override, so the editor gets a FakePeer instead
    // of a real window.
    juce::ComponentPeer* createNewPeer (int, void*) override { return new FakePeer (*this, engines); }

    // Null until addToDesktop has given the editor a peer.
    FakePeer* fakePeer() { return dynamic_cast<FakePeer*> (getPeer()); }

    juce::StringArray engines;
};
} // namespace

TEST (RendererChoice, AppliesOnceTheWindowExists)
{
    struct Case
    {
        const char* what;
        juce::StringArray engines;
        const char* enable;
        const char* force;
        int expected;
    };
    // Here the variables are set as strings, so "yes" goes through the integer reader and counts
    // as 0.
    const Case cases[] {
        { "no variables: software", { "Software Renderer", "Direct2D" }, nullptr, nullptr, 0 },
        { "enable", { "Software Renderer", "Direct2D" }, "1", nullptr, 1 },
        { "enable=yes is no number", { "Software Renderer", "Direct2D" }, "yes", nullptr, 0 },
        { "force wins", { "Software Renderer", "Direct2D" }, "1", "1", 0 },
        { "only software offered", { "Software Renderer" }, "1", nullptr, -1 },
        { "nothing offered", {}, nullptr, nullptr, -1 },
    };

    for (const auto& c : cases)
    {
        const ScopedEnvironment enable (enableName, c.enable);
        const ScopedEnvironment force (forceName, c.force);

        FakeEditor editor (c.engines);
        editor.setSize (100, 80);
        RendererChoice choice;

        // Without a window apply returns false and leaves applied unset, so a later call can try
        // again.
        EXPECT_FALSE (choice.apply (editor)) << c.what; // no window yet: tried again later
        EXPECT_FALSE (choice.applied) << c.what;

        editor.addToDesktop (0);
        auto* peer = editor.fakePeer();
        ASSERT_NE (peer, nullptr) << c.what;

        EXPECT_TRUE (choice.apply (editor)) << c.what;
        EXPECT_TRUE (choice.applied) << c.what;
        EXPECT_EQ (peer->current, c.expected) << c.what;
        // A result of -1 means apply chose to leave the engine, so setCurrentRenderingEngine was
        // never called.
        EXPECT_EQ (peer->switches, c.expected >= 0 ? 1 : 0) << c.what;

        // Once applied, later calls do nothing, and the switch count stays where it was.
        EXPECT_FALSE (choice.apply (editor)) << c.what; // chosen once for the life of the editor
        EXPECT_EQ (peer->switches, c.expected >= 0 ? 1 : 0) << c.what;

        // Removes the FakePeer before the editor is destroyed at the end of the iteration.
        editor.removeFromDesktop();
    }
}

namespace
{
/** One step of a watchdog timeline: a timer tick, a vertical blank, or a change of whether frames are wanted. */
struct Step
{
    // tick runs the watchdog's timer, vblank records an outside frame, and active and inactive set
    // what isActive reports.
    enum Kind
    {
        tick,
        vblank,
        active,
        inactive
    };
    Kind kind;
    double timeSeconds;
};

// When a frame was delivered on the fake clock, and the step in milliseconds it was given.
struct Frame
{
    double timeSeconds;
    float stepMs;
};

// The 1.0e-9 slack keeps the tick at `to` when repeated adding of the period lands just past it.
std::vector<Step> ticksEvery (double from, double to, double period = 1.0 / 30.0)
{
    std::vector<Step> steps;
    for (auto t = from; t <= to + 1.0e-9; t += period)
        steps.push_back ({ Step::tick, t });
    return steps;
}

std::vector<Step> merged (std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    // The stable sort keeps a's steps ahead of b's at equal times, so a tick and a vblank at the
    // same time run tick first.
    std::stable_sort (a.begin(), a.end(), [] (const Step& x, const Step& y) { return x.timeSeconds < y.timeSeconds; });
    return a;
}

// The clock, isActive and onFrame lambdas all read the locals by reference. Each step sets now
// first, so the watchdog and the recorded frame both see that step's time.
std::vector<Frame> run (const std::vector<Step>& steps)
{
    FrameWatchdog watchdog;
    double now = 0.0;
    bool wanted = true;
    std::vector<Frame> frames;

    watchdog.clock = [&] { return now; };
    watchdog.isActive = [&] { return wanted; };
    watchdog.onFrame = [&] (float stepMs) { frames.push_back ({ now, stepMs }); };

    for (const auto& s : steps)
    {
        now = s.timeSeconds;

        switch (s.kind)
        {
            case Step::tick:
                watchdog.timerCallback();
                break;
            case Step::vblank:
                // A vblank only stamps the time of the outside frame; the watchdog reacts to it at
                // its next tick.
                watchdog.lastExternalFrameTime = now;
                break;
            case Step::active:
                wanted = true;
                break;
            case Step::inactive:
                wanted = false;
                break;
        }
    }

    return frames;
}
} // namespace

TEST (FrameWatchdog, NoVerticalBlanks)
{
    // Ticks from 10 s: the first one starts the wait, frames begin at the first tick 0.25 s after it.
    const auto frames = run (ticksEvery (10.0, 10.4));

    ASSERT_FALSE (frames.empty());
    EXPECT_GE (frames.front().timeSeconds, 10.25);
    EXPECT_LT (frames.front().timeSeconds, 10.25 + 1.0 / 30.0);
    EXPECT_NEAR (frames.front().stepMs, 33.333f, 1.0e-3f);

    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_NEAR (frames[i].stepMs, 33.333f, 1.0e-2f) << i;
}

TEST (FrameWatchdog, MeasuredStepsAreCappedAndNeverNegative)
{
    // At 1.0 the wait starts. 1.3 is past 0.25 s, so it gives a frame with the nominal step. 1.8
    // measures 500 ms, capped to 100. 1.85 measures 50. 1.84 runs backwards and gives 0. That
    // makes four frames.
    const auto frames = run (
        { { Step::tick, 1.0 }, { Step::tick, 1.3 }, { Step::tick, 1.8 }, { Step::tick, 1.85 }, { Step::tick, 1.84 } });

    ASSERT_EQ (frames.size(), 4u);
    EXPECT_NEAR (frames[0].stepMs, 33.333f, 1.0e-3f);
    EXPECT_FLOAT_EQ (frames[1].stepMs, 100.0f); // 500 ms gap
    EXPECT_NEAR (frames[2].stepMs, 50.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (frames[3].stepMs, 0.0f); // the clock stepped back
}

TEST (FrameWatchdog, SilentWhileVerticalBlanksArriveAndResumesAfterThem)
{
    // A vblank every 16 ms for the first second keeps the watchdog silent until 0.25 s after the
    // last one.
    std::vector<Step> vblanks;
    for (auto t = 0.0; t < 1.0; t += 0.016)
        vblanks.push_back ({ Step::vblank, t });

    const auto lastVBlank = vblanks.back().timeSeconds;
    const auto frames = run (merged (ticksEvery (0.0, 1.6), vblanks));

    ASSERT_FALSE (frames.empty());
    EXPECT_GE (frames.front().timeSeconds, lastVBlank + 0.25);
    EXPECT_LT (frames.front().timeSeconds, lastVBlank + 0.25 + 1.0 / 30.0);
    EXPECT_NEAR (frames.front().stepMs, 33.333f, 1.0e-3f);
}

TEST (FrameWatchdog, AnExternalFrameRestartsTheFirstStep)
{
    // One vblank at 0.7 s stops frames until 0.95 s. The frame that follows starts again with the
    // nominal step.
    auto steps = merged (ticksEvery (0.0, 1.5), { { Step::vblank, 0.7 } });
    const auto frames = run (steps);

    std::vector<Frame> afterBlank;
    for (const auto& f : frames)
        if (f.timeSeconds > 0.7)
            afterBlank.push_back (f);

    ASSERT_FALSE (afterBlank.empty());
    EXPECT_GE (afterBlank.front().timeSeconds, 0.95);
    EXPECT_NEAR (afterBlank.front().stepMs, 33.333f, 1.0e-3f);

    for (const auto& f : frames)
        EXPECT_FALSE (f.timeSeconds > 0.7 && f.timeSeconds < 0.95) << f.timeSeconds;
}

TEST (FrameWatchdog, InactiveDeliversNothingAndWaitsAfresh)
{
    // Frames are wanted from 0 to 0.5 s and again from 1.2 s.
    const auto steps = merged (ticksEvery (0.0, 2.0), { { Step::inactive, 0.5 }, { Step::active, 1.2 } });
    const auto frames = run (steps);

    double firstAfter = -1.0;
    for (const auto& f : frames)
    {
        EXPECT_FALSE (f.timeSeconds > 0.5 && f.timeSeconds < 1.2) << f.timeSeconds;
        if (f.timeSeconds >= 1.2 && firstAfter < 0.0)
        {
            firstAfter = f.timeSeconds;
            EXPECT_NEAR (f.stepMs, 33.333f, 1.0e-3f);
        }
    }

    // The wait starts at the first active tick after 1.2 s, not at the watchdog's first start.
    EXPECT_GE (firstAfter, 1.2 + 0.25);
    // Two periods are allowed because the tick near 1.2 s may sort before the active step and
    // still see inactive; the wait then starts one tick later.
    EXPECT_LT (firstAfter, 1.2 + 0.25 + 2.0 / 30.0);
}

TEST (FrameWatchdog, StartFollowsTheFrameRate)
{
    FrameWatchdog watchdog;
    watchdog.start();
    EXPECT_TRUE (watchdog.isTimerRunning());
    // 33 ms is one period at 30 frames per second, the rate the timeline tests assume.
    EXPECT_EQ (watchdog.getTimerInterval(), 33);

    watchdog.framesPerSecond = 0;
    // With zero frames per second, start() leaves the timer stopped.
    watchdog.start();
    EXPECT_FALSE (watchdog.isTimerRunning());
}

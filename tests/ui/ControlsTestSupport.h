#pragma once

// Fixtures shared by the control tests: a processor that owns a few parameters (so change gestures reach a host
// side), a recorder of what the host sees, a hand-driven millisecond clock, and a real window on the virtual display
// through whose peer mouse, wheel and key events take the framework's own path.

#include "support/TestHelpers.h"
#include "support/TestWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>
#include "support/ParameterOnlyProcessor.h"

namespace controls_testing
{
/** A processor whose parameters live in a value tree with an undo manager, as the plug-in's do. */
class TestProcessor : public testing_support::ParameterOnlyProcessor
{
public:
    TestProcessor()
    {
        unit = dynamic_cast<juce::AudioParameterFloat*> (state.getParameter ("unit"));
        gain = dynamic_cast<juce::AudioParameterFloat*> (state.getParameter ("gain"));
        freq = dynamic_cast<juce::AudioParameterFloat*> (state.getParameter ("freq"));
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        // A plain 0..1 range in steps of 0.01, a dB range in steps of 0.1 and a skewed frequency range.
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "unit", 1 }, "Unit", 0.0f, 1.0f, 0.5f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "gain", 1 }, "Gain", juce::NormalisableRange<float> (-60.0f, 0.0f, 0.1f), -20.0f,
            juce::AudioParameterFloatAttributes().withLabel ("dB")));
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "freq", 1 }, "Freq", juce::NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.25f),
            1000.0f));
        return layout;
    }

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state { *this, &undoManager, "PARAMETERS", makeLayout() };
    juce::AudioParameterFloat* unit = nullptr;
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterFloat* freq = nullptr;
};

/** What a host sees of one parameter, in order: gesture begins, value changes and gesture ends. */
class HostLog : public juce::AudioProcessorParameter::Listener
{
public:
    enum Kind
    {
        begin,
        value,
        end
    };

    struct Event
    {
        Kind kind;
        float normalised;
    };

    explicit HostLog (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~HostLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float newValue) override { events.push_back ({ value, newValue }); }
    void parameterGestureChanged (int, bool starting) override { events.push_back ({ starting ? begin : end, 0.0f }); }

    int count (Kind kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    /** Value changes the host got while no gesture was open. */
    int valuesOutsideGestures() const
    {
        int depth = 0, outside = 0;

        for (const auto& e : events)
        {
            if (e.kind == begin)
                ++depth;
            else if (e.kind == end)
                --depth;
            else if (depth <= 0)
                ++outside;
        }

        return outside;
    }

    /** Begins and ends pair up without nesting, and none is left open. */
    bool gesturesBalanced() const
    {
        int depth = 0;

        for (const auto& e : events)
        {
            depth += e.kind == begin ? 1 : (e.kind == end ? -1 : 0);

            if (depth < 0 || depth > 1)
                return false;
        }

        return depth == 0;
    }

    void clear() { events.clear(); }

    std::vector<Event> events;

private:
    juce::AudioProcessorParameter& parameter;
};

/** A millisecond counter the test moves by hand. */
struct ManualClock
{
    std::function<juce::uint32()> function()
    {
        return [this] { return nowMs; };
    }

    juce::uint32 nowMs = 100000;
};

/** Event times of the one mouse source the framework keeps for the whole process: every window starts well after
    the last event of the one before, so no click of an earlier test can pair with a later one as a double-click. */
inline juce::int64 mouseClockMs = 1000000;

/** One component in a real window on the virtual display; events go through the window's peer. */
class ShownComponent
{
public:
    ShownComponent (juce::Component& content, juce::Rectangle<int> contentBounds, int width = 320, int height = 240)
    {
        mouseClockMs += 10000;

        // The display's own pointer stays outside the window. A window mapped under it gets a crossing event that
        // says no button is held, and one arriving late would release a press the test made through the peer.
        juce::Desktop::setMousePosition ({ 0, 0 });
        window.setBounds (60, 60, width, height);
        window.addAndMakeVisible (content);
        content.setBounds (contentBounds);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);

        // The display takes the focus only once the window is really mapped, which may be some messages later, and
        // the focus events of the way there arrive later still: wait until the focus has held for a while.
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            testing_support::runMessageLoopUntil (
                [this]
                {
                auto* p = window.getPeer();

                if (p == nullptr || ! window.isShowing())
                    return false;

                if (! p->isFocused())
                    window.toFront (true);

                return p->isFocused();
                },
                1000);

            testing_support::runMessageLoopFor (50);

            if (window.getPeer() != nullptr && window.getPeer()->isFocused())
                break;
        }
    }

    ~ShownComponent()
    {
        juce::ModifierKeys::currentModifiers = {};
        window.removeFromDesktop();
    }

    juce::ComponentPeer& peer() { return *window.getPeer(); }
    juce::Component& getWindow() { return window; }

    /** Sets the keyboard modifiers the next mouse events carry (the framework reads them from its global state). */
    void holdKeys (juce::ModifierKeys keys) { juce::ModifierKeys::currentModifiers = keys.withoutMouseButtons(); }

    void mouse (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        mouseClockMs += 20;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                 buttons.withFlags (juce::ModifierKeys::currentModifiers.getRawFlags()),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 mouseClockMs);
    }

    void press (juce::Point<float> at, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        mouse (at, juce::ModifierKeys (button));
    }

    void drag (juce::Point<float> to, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        mouse (to, juce::ModifierKeys (button));
    }

    void release (juce::Point<float> at) { mouse (at, {}); }

    /** A press and release far enough apart in time that two of them never count as a double-click. */
    void click (juce::Point<float> at, juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        mouseClockMs += 1000;
        press (at, button);
        release (at);
    }

    void wheel (juce::Point<float> at, float deltaY, bool smooth = false, juce::int64 gapMs = 100)
    {
        mouseClockMs += gapMs;
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = smooth;
        details.isInertial = false;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, mouseClockMs, details);
    }

    bool key (const juce::KeyPress& k) { return peer().handleKeyPress (k); }

private:
    testing_support::TestWindow window;
};

inline juce::Point<float> centreOf (const juce::Component& c) { return c.getBounds().getCentre().toFloat(); }
} // namespace controls_testing

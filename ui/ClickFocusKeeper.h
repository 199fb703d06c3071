#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostryn4::ui
{

/** Keeps the keyboard focus on the control a click gave it to.

    Inside a host's window the window manager can take the system's focus off the plug-in's window at each click;
    the window takes it back while it handles the click, and when it then hears that it has the focus again, the
    framework hands the keyboard focus to the control that had it when the window lost it, over the one just
    clicked. The owner reports every change of the focus within it (from focusOfChildComponentChanged); after the
    window lost the focus, the next click within the owner makes the window remember the control that click
    focused. Message thread only. */
class ClickFocusKeeper : private juce::MouseListener
{
public:
    explicit ClickFocusKeeper (juce::Component& owner);
    ~ClickFocusKeeper() override;

    void focusChanged();

    /** True while a window is being made to remember a control: the focus leaves the control and comes back to it at
        once, which is not the user leaving it. */
    static bool isRecording() noexcept;

private:
    void mouseDown (const juce::MouseEvent& e) override;

    juce::Component& owner;
    bool windowLostFocus = false;

    JUCE_DECLARE_NON_COPYABLE (ClickFocusKeeper)
};

} // namespace ostryn4::ui

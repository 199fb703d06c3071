#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ostryn4::ui
{

/** A callback that may run after its owner component is gone (a menu item's action, a posted message): it calls
    its function only while the owner still exists. */
struct SafeCallback
{
    juce::Component::SafePointer<juce::Component> owner;
    std::function<void()> function;

    void operator()() const
    {
        if (owner != nullptr && function)
            function();
    }
};

} // namespace ostryn4::ui

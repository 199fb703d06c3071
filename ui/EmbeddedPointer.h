#pragma once

#include "ui/OwnDisplayConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace ostryn4::ui
{

/** Makes pointer events act in the editor that is really under the pointer when several editors of the program are
    embedded in a host's windows in one process.

    The framework's Linux window code places every embedded window by one parent position for the whole process, the
    one measured last, so editors that sit at the same place in their host frames claim the same screen area and an
    event goes to whichever of them is in front of the framework's window list. With two or more embedded editors,
    each asks the window system which window holds the pointer: the editor in it moves to the front of that list and
    takes the point, the others refuse it (so a hidden editor never does). With fewer, when the pointer is in no
    editor's window (a menu, a tooltip, the host's own widgets), or when the point asked about is not where the pointer
    is now, the framework's own answer stands, and a top-level window such as the standalone program's is never
    touched. The window system is asked on the program's own connection, where each request's error (a window that
    went away while it was asked) comes back with its reply: Xlib's error handler, which is the whole process's and
    inside a host the host's, is neither reached nor touched. Message thread only. */
class EmbeddedPointerRouting
{
public:
    explicit EmbeddedPointerRouting (juce::Component& editor);
    ~EmbeddedPointerRouting();

    /** From the editor's parentHierarchyChanged: when the host embeds a component that holds the editor, that
        component asks the editor's hitTest before it claims a point, for as long as the editor is in it. */
    void followDesktopWindow();

    /** For the editor's hitTest at a point of its own: whether the editor takes it, or nothing where the framework's
        answer stands. An editor that takes it comes to the front of the framework's list of windows. */
    std::optional<bool> claimsPointer (juce::Point<int> localPoint);

private:
    /** The editor's window when it is embedded in a host's window, else 0. */
    juce::uint64 getEmbeddedWindow();
    /** Whether the window system's pointer, at this position in the server's pixels of the editor's window, is at
        this point of the editor. */
    bool isAtPointer (juce::Point<int> localPoint, juce::Point<int> pointerInWindow);
    void bringToFrontOfEditors();
    void releaseDesktopWindow();

    juce::Component& editor;
    OwnDisplayConnection connection;
    juce::uint64 measuredWindow = 0;
    bool measuredEmbedded = false;
    juce::Component::SafePointer<juce::Component> passingWindow;
    /** The framework's flag for children's clicks, which only counts once the component ignores clicks itself. */
    bool passingWindowChildFlag = false;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedPointerRouting)
};

} // namespace ostryn4::ui

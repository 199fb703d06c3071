#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostryn4::ui
{

/** Keeps the click that closes a pop-up menu from also acting on what lies under it.

    The framework closes an open menu on a mouse-down outside it and then hands that same mouse-down on to the
    component under the pointer. A shield is an invisible modal component that goes modal just below a menu as the
    menu opens. When the click closes the menu the shield is still modal, so the framework blocks the rest of that
    click: its down, its drags and its up. Modal state is the whole program's, so this holds for a click in any of
    its windows. A click on another window may first take the system's focus, and the menu closes on losing it
    before the click's press arrives: the shield then keeps a press made before the menu closed or within a moment
    after, by the window system's time stamps, however late a busy message loop hands it on, and lets a later one
    through. The shield leaves as soon as the menu has closed with no mouse button held and the focus still in the
    program (an item chosen, Escape), else when the kept click is released, or once the moment has passed and no
    press made within it is left for the framework to handle, or at the next click that reaches it; the framework
    then deletes it. Message thread only. */
struct MenuClickShield
{
    /** Called with each menu window as the framework makes it (LookAndFeel::preparePopupMenuWindow): the window of
        a menu gets a shield of its own, the windows of its sub-menus join that shield. */
    static void guard (juce::Component& menuWindow);

    /** The clicks a mouse event counts, leaving out a click that only closed a menu: the click after that one is a
        single click, not the second of a double-click. */
    static int countClicks (const juce::MouseEvent& e);
};

} // namespace ostryn4::ui

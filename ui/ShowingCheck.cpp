/*
 * Checks visibility up the parent chain on every call, and keeps only the window's minimised flag
 * in a cache.
 */
#include "ui/ShowingCheck.h"

namespace ostryn4::ui
{

bool ShowingCheck::isShowing (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    auto* peer = component.getPeer();

    if (peer == nullptr)
        return false;

    const auto now = clock ? clock() : juce::Time::getMillisecondCounter();

    // Unsigned subtraction keeps the age right when the counter wraps: askedAtMs 4294967290 and
    // now 10 give an age of 16.
    if (! asked || peer->getUniqueID() != peerID || now - askedAtMs >= (juce::uint32) minimisedRecheckMs)
    {
        minimised = peer->isMinimised();
        peerID = peer->getUniqueID();
        askedAtMs = now;
        asked = true;
    }

    return ! minimised;
}

} // namespace ostryn4::ui

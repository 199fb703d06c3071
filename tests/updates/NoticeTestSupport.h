#pragma once

#include "support/TestHelpers.h"
#include "ui/SharedSettingsFile.h"
#include "updates/Checker.h"
#include "updates/UpdateNotice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace testing_support
{
/** Records the addresses the notice asks to open instead of starting a browser. */
struct FakeOpener
{
    juce::StringArray opened;

    ondrel::updates::PageOpener opener()
    {
        return [this] (const juce::String& address)
        {
            opened.add (address);
            return true;
            };
    }
};

/** Puts an answer into the shared settings file as if a check had stored it, lets the process's checker load it
    (as a new notice does) and announces it. An empty latest clears the stored answer. */
inline void storeAnswer (const juce::String& latest, const juce::String& page = {},
                         const juce::String& endpoint = ondrel::updates::Checker::serviceEndpoint())
{
    auto settings = ostryn4::ui::detail::SharedSettingsFile::instance();
    settings->setValue ("updates.Qfn2.latest", latest);
    settings->setValue ("updates.Qfn2.page", page);

    auto checker = ondrel::updates::Checker::getShared();
    checker->configure ("Qfn2", "2.1.13", endpoint);
    checker->sendSynchronousChangeMessage();
}

/** A window of the editor's size with a notice over all of it and one header control beneath the notice, so that
    clicks travel the real way from the window down to whichever component takes them. */
class NoticeWindow
{
public:
    explicit NoticeWindow (ondrel::updates::NoticeOptions options = {}, juce::Rectangle<int> chipBounds = {})
    {
        editor.setSize (1120, 800);
        editor.addAndMakeVisible (headerControl);
        headerControl.setBounds (501, 9, 165, 28);
        headerControl.onClick = [this] { ++headerClicks; };

        notice = std::make_unique<ondrel::updates::UpdateNotice> (juce::Colour (0xFFFF4A2B), std::move (options));
        editor.addAndMakeVisible (*notice);
        notice->setChipBounds (chipBounds);
        notice->setBounds (editor.getLocalBounds());
        notice->toFront (false);

        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor.setVisible (true);
        editor.toFront (true);
    }

    ~NoticeWindow()
    {
        notice.reset();
        editor.removeFromDesktop();
    }

    /** A left click at a point of the window, delivered through the window's peer. */
    void click (juce::Point<int> position)
    {
        auto* peer = editor.getPeer();
        jassert (peer != nullptr);

        const auto at = position.toFloat();
        const auto send = [&] (juce::ModifierKeys mods)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        };

        send ({});
        send (juce::ModifierKeys::leftButtonModifier);
        send ({});
    }

    void clickCentreOf (juce::Component& c) { click (editor.getLocalArea (&c, c.getLocalBounds()).getCentre()); }

    juce::Component editor;
    juce::TextButton headerControl { "PRESET" };
    int headerClicks = 0;
    std::unique_ptr<ondrel::updates::UpdateNotice> notice;
};
} // namespace testing_support

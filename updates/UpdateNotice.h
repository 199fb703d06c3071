#pragma once

// The editor's view of the update check: a chip in the header that names a newer version, and a card that offers
// its download page.

#include "ui/glass/GlassLookAndFeel.h"
#include "updates/Checker.h"
#include "updates/UpdateInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ostryn4::ui::detail
{
class SharedSettingsFile;
}

namespace ondrel::updates
{

/** Opens a web address outside the program; true when the opener could be started. */
using PageOpener = std::function<bool (const juce::String& address)>;

/** Opens the address with the desktop's opener, as its one argument, so no shell ever reads it. */
bool openInDefaultBrowser (const juce::String& address);

/** The maker's web site (https, without a trailing slash). */
juce::String makerSiteAddress();

/** The address the Download button opens: the reply's page when it is https on the service's own host and holds
    nothing unsafe, else the maker's site followed by "/downloads". */
juce::String downloadPageAddress (const juce::String& page, const juce::String& serviceHost);

/** The accent's light partner on the chip and the card: each colour channel moved 26 % of the way to white. */
juce::Colour lightenedAccent (juce::Colour accent);

/** What the notice depends on outside the program; tests give a local service and a fake opener. */
struct NoticeOptions
{
    juce::String endpoint = Checker::serviceEndpoint();
    PageOpener openPage = openInDefaultBrowser;
};

//==============================================================================
/** The small pill in the editor's header that reads "UPDATE " and the new version; a click calls onClick. */
class UpdateChip : public juce::Component
{
public:
    UpdateChip();
    ~UpdateChip() override;

    /** Sets what the chip shows; an empty text shows the neutral, unlit chip. */
    void setContent (const juce::String& newText, juce::Colour newColour, bool shouldBeHighlighted);

    const juce::String& getText() const noexcept { return text; }
    bool isHighlighted() const noexcept { return highlighted; }

    std::function<void()> onClick;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::String text;
    juce::Colour colour;
    bool highlighted = false;
    bool hover = false;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChip)
};

//==============================================================================
/** The pop-up card: which version is available against which is installed, with Download, Later and Close. */
class UpdateCard : public juce::Component
{
public:
    explicit UpdateCard (juce::Colour accent, NoticeOptions options = {});
    ~UpdateCard() override;

    /** Shows an answer of the checker; the update section and its buttons appear only with hasUpdate. */
    void show (const UpdateInfo& newInfo, bool shouldShowUpdate);

    /** The Download action: opens downloadPageAddress of the shown page. The card stays open. */
    void openDownloadPage();

    bool hasUpdateToShow() const noexcept { return hasUpdate; }
    const UpdateInfo& getInfo() const noexcept { return info; }

    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getDownloadButton() noexcept { return downloadButton; }
    juce::TextButton& getLaterButton() noexcept { return laterButton; }

    std::function<void()> onLater;
    std::function<void()> onClose;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Declared first so that it outlives the buttons that draw with it.
    ostryn4::glass::GlassLookAndFeel lookAndFeel;
    juce::Colour accentColour;
    juce::String serviceHost;
    PageOpener openPage;
    juce::TextButton closeButton { "Close" };
    juce::TextButton downloadButton;
    juce::TextButton laterButton { "Later" };
    UpdateInfo info;
    bool hasUpdate = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCard)
};

//==============================================================================
/** A transparent layer over the whole editor that holds the chip and the card. It shares the process's checker,
    asks it every 333 ms whether a check is due while the editor shows, and redraws when a new answer arrives. While
    the card is closed every click outside the chip goes through to the editor; while it is open the editor is
    dimmed, the card holds the keyboard focus (Tab goes round its buttons) and a click outside it or Escape closes
    it.

    The editor lays the notice over its whole area, gives the chip its place in the header with setChipBounds and
    keeps the notice in front of its other children. The chip is visible only while it names an update. */
class UpdateNotice : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    explicit UpdateNotice (juce::Colour accent, NoticeOptions options = {});
    ~UpdateNotice() override;

    /** Where the chip sits, in the notice's (that is, the editor's) coordinates; an empty rectangle puts it at the
        header's right end. Lays the chip out at once. */
    void setChipBounds (juce::Rectangle<int> bounds);

    /** Reads the checker's answer and updates the chip and the card when it changed. */
    void refresh();

    void openCard();
    void closeCard();

    /** The card's Later: the version now named is not announced on the chip again. */
    void dismissLatest();

    bool isCardOpen() const noexcept { return cardOpen; }
    UpdateChip& getChip() noexcept { return chip; }
    UpdateCard& getCard() noexcept { return *card; }

    /** How long the last notice may hold up the message thread while the checker's request winds down; after that
        the checker is let go later, once its worker has ended. */
    static constexpr int longestReleaseWaitMs = 50;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Colour accentColour;
    /** Where the keyboard focus was when the card opened; it goes back there when the card closes. */
    juce::Component::SafePointer<juce::Component> focusBeforeCard;
    UpdateChip chip;
    std::unique_ptr<UpdateCard> card;
    bool cardOpen = false;
    juce::Rectangle<int> chipBounds;
    juce::String stateKey;
    bool stateKeyKnown = false;
    std::shared_ptr<Checker> checker;
    std::shared_ptr<ostryn4::ui::detail::SharedSettingsFile> settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateNotice)
};

} // namespace ondrel::updates

/*
 * Shows the update check's result in an editor as a chip and a card. The notice holds the shared
 * Checker and polls it every pollIntervalMs. Each time, refresh builds a state key from the cached
 * answer and the stored dismissed version, and touches the chip and card only when that key
 * changes. The checker's change broadcasts reset the key, so a fresh answer shows at once.
 * Clicking the chip opens the card, which is closed by its close button, Escape or a click
 * outside. Its "later" button stores the dismissed version. The destructor hands the checker to
 * releaseChecker so that closing never blocks on the network.
 */
#include "updates/UpdateNotice.h"

#include "ui/DesktopOpener.h"
#include "ui/SharedSettingsFile.h"
#include "ui/UiText.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassSurfaces.h"
#include "updates/ServiceAddress.h"
#include "updates/VersionText.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ondrel::updates
{
namespace glass = ostryn4::glass;

namespace
{
// Product code given to the checker's configure.
constexpr const char* productCode = "Qfn2";
constexpr int pollIntervalMs = 333;
// Inset of the card's content, shared by paint and resized.
constexpr int cardMargin = 26;

// The site is opened in a browser; only an https address may be built in.
static_assert (std::string_view (QUILLFEN_MAKER_SITE_URL).starts_with ("https://"),
               "QUILLFEN_MAKER_SITE_URL must be an https address");

juce::String hostOfEndpoint (const juce::String& endpoint)
{
    // An empty host makes isAcceptedReplyAddress refuse every page, so the card then always opens
    // the maker site's download page.
    if (! isAcceptedEndpoint (endpoint))
        return {};

    return ServiceAddress::parse (endpoint)->host;
}

/** Holds the last reference to a checker whose cancelled request is still winding down, and lets go once its worker
    has ended (or somebody else holds the checker again), so that closing an editor never waits on the network. At
    shutdown at the latest it is deleted, and the checker with it. */
class PendingCheckerRelease : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    explicit PendingCheckerRelease (std::shared_ptr<Checker> c)
        : checker (std::move (c))
    {
        // Polls every 10 ms until it may let go.
        startTimer (10);
    }

    ~PendingCheckerRelease() override { stopTimer(); }

private:
    void timerCallback() override
    {
        // Deleting this drops its reference: when another holder exists, that holder keeps the
        // checker alive; otherwise the worker has ended and the checker goes away here on the
        // message thread.
        if (checker.use_count() > 1 || ! checker->isRunning())
            delete this;
    }

    std::shared_ptr<Checker> checker;
};

/** Lets go of a notice's checker. The last holder cancels a running request and waits a bounded time for the worker;
    what is still running then is released later from the message loop. */
void releaseChecker (std::shared_ptr<Checker> checker)
{
    // Acts only for the last holder of a running checker; in any other case, dropping this
    // reference on return is all there is to do.
    if (checker == nullptr || checker.use_count() > 1 || ! checker->isRunning())
        return;

    checker->cancel();

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (UpdateNotice::longestReleaseWaitMs);

    // Sleeps in 1 ms steps, so the wait overshoots the deadline by about a millisecond at most.
    while (checker->isRunning() && Clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // PendingCheckerRelease needs the message loop for its timer. Without one, the checker is
    // released here, running or not.
    if (checker->isRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        new PendingCheckerRelease (std::move (checker));
}

juce::Font chipFont() { return ostryn4::ui::makeUiFont (9.5f, true).withExtraKerningFactor (0.14f); }
} // namespace

//==============================================================================
bool openInDefaultBrowser (const juce::String& address)
{
    return ostryn4::ui::openWithDesktopOpener (address.toStdString());
}

juce::String makerSiteAddress() { return QUILLFEN_MAKER_SITE_URL; }

juce::String downloadPageAddress (const juce::String& page, const juce::String& serviceHost)
{
    // The page came from the network and back from the settings file: only a plain https page of the service is
    // opened as it is.
    if (isAcceptedReplyAddress (page, serviceHost))
        return page;

    // Fallback used for an empty page, one on another host, one over the length limit or one with
    // unsafe characters.
    return makerSiteAddress() + "/downloads";
}

juce::Colour lightenedAccent (juce::Colour accent)
{
    // Keeps 0.7407407 of each channel's distance from white: 0 becomes 66, 128 becomes 160, and
    // 255 stays 255. Alpha is unchanged.
    const auto lift = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255.0 - (double) c) * 0.7407407); };
    return juce::Colour (lift (accent.getRed()), lift (accent.getGreen()), lift (accent.getBlue()), accent.getAlpha());
}

//==============================================================================
UpdateChip::UpdateChip() = default;

UpdateChip::~UpdateChip() = default;

void UpdateChip::setContent (const juce::String& newText, juce::Colour newColour, bool shouldBeHighlighted)
{
    text = newText;
    colour = newColour;
    highlighted = shouldBeHighlighted;
    repaint();
}

void UpdateChip::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void UpdateChip::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void UpdateChip::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void UpdateChip::mouseUp (const juce::MouseEvent&)
{
    // pressed is cleared before onClick runs, so the callback may open or hide things without
    // leaving the chip drawn pressed.
    pressed = false;
    repaint();

    if (onClick != nullptr)
        onClick();
}

void UpdateChip::paint (juce::Graphics& g)
{
    // One pixel less than the size, clamped at zero, so half-pixel insets stay inside the
    // component.
    const auto w = juce::jmax ((float) getWidth() - 1.0f, 0.0f);
    const auto h = juce::jmax ((float) getHeight() - 1.0f, 0.0f);
    const auto radius = h / 2.0f;
    const auto font = chipFont();

    g.setFont (font);

    // refresh highlights every non-empty text, so a visible chip draws this filled pill.
    if (highlighted || hover || pressed)
    {
        glass::paintGlassPill (g, { 1.1f, 1.1f, juce::jmax (w - 1.2f, 0.0f), juce::jmax (h - 1.2f, 0.0f) }, colour,
                               lightenedAccent (colour), radius, pressed);
        g.setColour (glass::base);
        g.drawText (text, getLocalBounds().toFloat(), juce::Justification::centred, false);
        return;
    }

    glass::paintGlassButton (g, { 0.5f, 0.5f, w, h }, radius, false, false);

    const auto textWidth = font.getStringWidthFloat (text);
    // Centres the 4-pixel dot, a 6-pixel gap and the text as one group. With w = 117 and a text 60
    // wide, x = 58.5 + 0.5 - 35 = 24.
    const auto x = w / 2.0f + 0.5f - (textWidth + 10.0f) / 2.0f;

    g.setColour (colour.withAlpha ((juce::uint8) 0xe6));
    g.fillEllipse (x, h / 2.0f + 0.5f - 2.0f, 4.0f, 4.0f);

    g.setColour (glass::textMuted);
    g.drawText (text, juce::Rectangle<float> (x + 10.0f, 0.5f, textWidth + 2.0f, h), juce::Justification::centredLeft,
                false);
}

//==============================================================================
UpdateCard::UpdateCard (juce::Colour accent, NoticeOptions options)
    : accentColour (accent)
    , serviceHost (hostOfEndpoint (options.endpoint))
    , openPage (std::move (options.openPage))
{
    // The destructor clears the look and feel before this member is destroyed.
    lookAndFeel.setAccent (accent, lightenedAccent (accent));
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    // The download and later buttons stay hidden until show reports an update.
    addChildComponent (downloadButton);
    downloadButton.onClick = [this] { openDownloadPage(); };

    addChildComponent (laterButton);
    laterButton.onClick = [this]
    {
        if (onLater != nullptr)
            onLater();
    };
}

UpdateCard::~UpdateCard() { setLookAndFeel (nullptr); }

void UpdateCard::show (const UpdateInfo& newInfo, bool shouldShowUpdate)
{
    info = newInfo;
    hasUpdate = shouldShowUpdate;
    // The button text is set even without an update; the button is then simply hidden.
    downloadButton.setButtonText ("Download " + info.latest);
    downloadButton.setVisible (hasUpdate);
    laterButton.setVisible (hasUpdate);
    resized();
    repaint();
}

void UpdateCard::openDownloadPage()
{
    if (openPage != nullptr)
        openPage (downloadPageAddress (info.page, serviceHost));
}

void UpdateCard::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (accentColour.withAlpha ((juce::uint8) 0x1a));
    // A faint accent glow drawn 2 pixels beyond the bounds, under the card's body.
    g.fillRoundedRectangle (-2.0f, -2.0f, width + 4.0f, height + 4.0f, 20.0f);

    g.setColour (glass::base);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 18.0f);
    g.setColour (glass::outline);
    g.drawRoundedRectangle (0.5f, 0.5f, width - 1.0f, height - 1.0f, 18.0f, 1.0f);

    if (! hasUpdate)
        return;

    const auto contentWidth = juce::jmax (0, getWidth() - 2 * cardMargin);
    const auto contentHeight = juce::jmax (0, getHeight() - 2 * cardMargin);
    // Text gets at most 78 pixels: a 14-pixel title, then an 18-pixel line.
    const auto section = juce::jmin (contentHeight, 78);
    const auto titleHeight = juce::jmin (section, 14);
    const auto lineHeight = juce::jmin (section - titleHeight, 18);

    g.setColour (accentColour);
    g.setFont (ostryn4::ui::makeUiFont (9.5f, true).withExtraKerningFactor (0.2f));
    g.drawText ("UPDATE AVAILABLE", juce::Rectangle<int> (cardMargin, cardMargin, contentWidth, titleHeight),
                juce::Justification::topLeft, true);

    g.setColour (glass::textPrimary);
    g.setFont (ostryn4::ui::makeUiFont (13.0f, false));
    g.drawText ("Version " + info.latest + " is available. You have " + info.installedVersion + ".",
                juce::Rectangle<int> (cardMargin, cardMargin + titleHeight, contentWidth, lineHeight),
                juce::Justification::topLeft, true);
}

void UpdateCard::resized()
{
    const auto e = juce::jmax (getWidth() - 2 * cardMargin, 0);
    const auto contentHeight = juce::jmax (getHeight() - 2 * cardMargin, 0);
    const auto section = juce::jmin (contentHeight, 78);
    // f is half the content width less a 10-pixel gap, and never negative.
    const auto f = juce::jmax ((e - 10) / 2, 0);

    if (hasUpdate)
    {
        // Buttons sit 38 pixels into the section, at most 30 high. For a 460 × 478 card: e = 408
        // and f = 199, so download is 199 wide and later 110 wide, both at y = 64.
        const auto rowY = cardMargin + juce::jmin (section, 38);
        const auto rowHeight = juce::jmin (section - juce::jmin (section, 38), 30);
        const auto downloadWidth = juce::jmin (e, f);
        const auto gap = juce::jmin (e - downloadWidth, 10);

        downloadButton.setBounds (cardMargin, rowY, downloadWidth, rowHeight);
        laterButton.setBounds (cardMargin + downloadWidth + gap, rowY,
                               juce::jmin (e - downloadWidth - gap, juce::jmin (f, 110)), rowHeight);
    }

    // The close button is fixed near the top right, whether or not there is an update.
    closeButton.setBounds (getWidth() - 110, 22, 84, 26);
}

//==============================================================================
UpdateNotice::UpdateNotice (juce::Colour accent, NoticeOptions options)
    : accentColour (accent)
    , checker (Checker::getShared())
    , settings (ostryn4::ui::detail::SharedSettingsFile::instance())
{
    // Only children (the chip) take clicks until the card opens, so the editor below stays usable.
    setInterceptsMouseClicks (false, true);

    addAndMakeVisible (chip);
    chip.onClick = [this] { openCard(); };

    // Copied before options is moved into the card.
    const auto endpoint = options.endpoint;
    card = std::make_unique<UpdateCard> (accent, std::move (options));
    card->onClose = [this] { closeCard(); };
    card->onLater = [this] { dismissLatest(); };
    card->setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    addChildComponent (*card);

    checker->configure (productCode, JucePlugin_VersionString, endpoint);
    checker->addChangeListener (this);
    startTimer (pollIntervalMs);

    refresh();
}

UpdateNotice::~UpdateNotice()
{
    // The timer and listener go first, so no callback reaches the checker after it has been handed
    // off.
    stopTimer();
    checker->removeChangeListener (this);
    releaseChecker (std::move (checker));
    card.reset();
}

void UpdateNotice::setChipBounds (juce::Rectangle<int> bounds)
{
    chipBounds = bounds;
    resized();
}

void UpdateNotice::refresh()
{
    const auto info = checker->getInfo();
    // Only a non-empty version newer than the installed one counts as an update.
    const auto update = info.latest.isNotEmpty() && isNewerVersion (info.latest, info.installedVersion);

    auto dismissed = false;

    if (update && settings != nullptr)
        dismissed = settings->getValue (checker->settingsKey ("dismissed"), {}) == info.latest;

    // For example "2.1.0" for an update, "2.1.0!" for a dismissed one, and "" for none; an
    // unchanged key skips all UI work.
    const auto key = (update ? info.latest : juce::String()) + (dismissed ? "!" : "");

    if (stateKeyKnown && key == stateKey)
        return;

    stateKey = key;
    stateKeyKnown = true;

    card->show (info, update);

    const auto text = update && ! dismissed ? "UPDATE " + info.latest : juce::String();
    // The chip hides when dismissed but the card still lists the update, so opening it another way
    // still offers the download.
    chip.setContent (text, accentColour, text.startsWith ("UPDATE "));
    chip.setVisible (text.isNotEmpty());

    // The card's height depends on whether it shows an update.
    resized();
}

void UpdateNotice::openCard()
{
    // Focus is remembered only on the first open, so reopening an open card keeps the original
    // focus.
    if (! cardOpen)
        focusBeforeCard = juce::Component::getCurrentlyFocusedComponent();

    card->setVisible (true);
    setInterceptsMouseClicks (true, true);
    cardOpen = true;
    resized();
    repaint();

    // Keys go to the card's first button while it is open, so Escape reaches the notice whatever had the focus.
    if (isShowing())
        card->grabKeyboardFocus();
}

void UpdateNotice::closeCard()
{
    card->setVisible (false);
    setInterceptsMouseClicks (false, true);
    cardOpen = false;
    repaint();

    // The focus is restored only if that component still exists and shows.
    if (auto* previous = focusBeforeCard.getComponent(); previous != nullptr && previous->isShowing())
        previous->grabKeyboardFocus();

    focusBeforeCard = nullptr;
}

void UpdateNotice::dismissLatest()
{
    const auto info = checker->getInfo();

    // A later version differs from the stored one, so its chip appears again.
    if (info.latest.isNotEmpty() && settings != nullptr)
        settings->setValue (checker->settingsKey ("dismissed"), info.latest);

    // Forces refresh past the unchanged-key check, because the key read before the write is now
    // stale.
    stateKeyKnown = false;
    refresh();
}

void UpdateNotice::mouseDown (const juce::MouseEvent& e)
{
    // While open, the notice takes every click; a click outside the card closes it.
    if (cardOpen && ! card->getBounds().contains (e.getPosition()))
        closeCard();
}

bool UpdateNotice::keyPressed (const juce::KeyPress& key)
{
    if (cardOpen && key == juce::KeyPress (juce::KeyPress::escapeKey))
    {
        closeCard();
        return true;
    }

    return false;
}

void UpdateNotice::paint (juce::Graphics& g)
{
    if (cardOpen)
        g.fillAll (glass::black.withAlpha ((juce::uint8) 0x8c));
}

void UpdateNotice::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    chip.setBounds (chipBounds.getWidth() > 0 && chipBounds.getHeight() > 0
                        ? chipBounds
                        : juce::Rectangle<int> (w - 130, 12, 118, 24));

    // Width is clamped to 320–460 and height to at least 320, even if the notice is smaller: at
    // 1000 × 300 the card is 460 × 320.
    const auto cardWidth = juce::jmin (juce::jmax (w - 80, 320), 460);
    const auto cardHeight = juce::jmin (juce::jmax (h - 24, 320), card->hasUpdateToShow() ? 478 : 400);
    card->setBounds (w / 2 - cardWidth / 2, h / 2 - cardHeight / 2, cardWidth, cardHeight);
}

void UpdateNotice::timerCallback()
{
    refresh();

    // A hidden editor never starts a network check; the cached answer still refreshes.
    if (isShowing())
        checker->checkIfDue();

    // Done on every tick to clear up finished desktop openers.
    ostryn4::ui::reapDesktopOpeners();
}

void UpdateNotice::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The broadcast comes after a successful check; dropping the key makes refresh redraw even
    // when its inputs look unchanged.
    stateKeyKnown = false;
    refresh();
}

} // namespace ondrel::updates

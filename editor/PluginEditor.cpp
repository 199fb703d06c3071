/*
 * Builds and wires the plug-in editor. The constructor runs its build steps in a set order: look
 * and background first, then the header, the band controls, the harmonics and output rows, and
 * last the keyboard routing, size, intro and frame clocks. Actions that change the preset, the
 * state slot or LINK ALL first call finishPendingEdits and go ahead only when it returns true, so
 * any open gesture ends before the state under it changes. The processor's parameter tree is the
 * shared state: the controls attach to it, and raw value pointers read from it are kept for the
 * editor's other methods. Teardown ends open edits, closes the options menu and unhooks the
 * look-and-feel.
 */
#include "editor/PluginEditor.h"

#include "editor/KnobFormats.h"
#include "editor/Utf8.h"
#include "plugin/FactoryPresets.h"
#include "presets/PresetTypes.h"
#include "ui/NumberText.h"
#include "ui/glass/GlassPalette.h"

namespace glass = ostryn4::glass;

using qfnui::utf8;

// The constrainer learns whether the editor runs standalone or as a VST3. The vertical-blank
// callback passes the high-resolution millisecond counter converted to seconds.
QuillfenAudioProcessorEditor::QuillfenAudioProcessorEditor (QuillfenAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processorRef (p)
    , sizeConstrainer (*this, p.wrapperType == juce::AudioProcessor::wrapperType_Standalone,
                       p.wrapperType == juce::AudioProcessor::wrapperType_VST3)
    , uiOptions (this, 700, ostryn4::ui::detail::SharedSettingsFile::instance())
    , presetManager (processorRef.makePresetManagerConfig(), this)
    , spectrumDisplay (processorRef)
    , vblank (this, [this] { onVBlank (juce::Time::getMillisecondCounterHiRes() / 1000.0); })
{
    // The "showTooltips" flag counts as true when the settings file or the key is missing, so
    // tooltips start on by default.
    uiOptions.setTooltipsEnabled (
        getSettingsFlag (ostryn4::ui::detail::SharedSettingsFile::instance(), "showTooltips"));

    // Order matters in these steps. The tooltips are set before installHarmonicsAndOutputReadouts,
    // which copies them. routeControlKeysToOpenEntry comes after every child has been added,
    // because it only reaches the children that exist when it runs. setTabOrder and selectBand (0)
    // need the band controls built first.
    applyLook();
    prepareBackgroundGlass();
    findParameterValues();
    addDisplayAndMeters();
    buildPresetBox();
    connectPresetManager();
    buildHeaderButtons();
    setHeaderTooltips();

    for (int b = 0; b < numBands; ++b)
        buildBandControls (b);

    connectSpectrumDisplay();
    buildHarmonicsControls();
    buildOutputControls();
    addHarmonicsAndOutputControls();
    setHarmonicsAndOutputTextFormats();
    setHarmonicsAndOutputTooltips();
    installHarmonicsAndOutputReadouts();

    selectBand (0);
    addUpdateNotice();
    buildShortcutList();
    setTabOrder();
    routeControlKeysToOpenEntry();
    setIdentityAndSize();
    startIntro();
    startFallbackFrameClock();
}

void QuillfenAudioProcessorEditor::applyLook()
{
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.setAccent (glass::accent, glass::accentBright);
}

void QuillfenAudioProcessorEditor::prepareBackgroundGlass()
{
    // It renders once the layout gives it a size.
    backgroundCache.style = { 0.03f, 0.1f, 0.04f, 0.06f, 0.072f, 0.14f, 0.008f, 0.32f, 0.02f, 0.085f };
    // Each refresh picks up the fields set so far; the second one adds the fill colour and opacity
    // to the style.
    backgroundCache.refresh();
    backgroundCache.fillColour = glass::windowBackground;
    backgroundCache.opaque = true;
    backgroundCache.refresh();
}

void QuillfenAudioProcessorEditor::findParameterValues()
{
    // getRawParameterValue gives null for an ID the tree lacks. Otherwise it gives a pointer that
    // lives as long as the tree, so it is fetched once here instead of on every read.
    auto& apvts = processorRef.apvts;
    harmInValue = apvts.getRawParameterValue (ParamIDs::harmIn);
    harmInModeValue = apvts.getRawParameterValue (ParamIDs::harmInMode);
    lowLatencyValue = apvts.getRawParameterValue (ParamIDs::lowLatency);

    for (int b = 0; b < numBands; ++b)
    {
        // std::array takes a size_t index; the band loop counts in int.
        const auto i = (size_t) b;
        bandOnValues[i] = apvts.getRawParameterValue (bandParameterId (b, "on"));
        bandMuteValues[i] = apvts.getRawParameterValue (bandParameterId (b, "mute"));
        bandSoloValues[i] = apvts.getRawParameterValue (bandParameterId (b, "solo"));
        bandModeValues[i] = apvts.getRawParameterValue (bandParameterId (b, "mode"));
    }

    for (int i = 0; i < numCrossovers; ++i)
        crossoverValues[(size_t) i] = apvts.getRawParameterValue (crossoverParameterId (i));
}

void QuillfenAudioProcessorEditor::addDisplayAndMeters()
{
    addAndMakeVisible (spectrumDisplay);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    addAndMakeVisible (floatingBar);
    inputMeter.setBufferedToImage (true);
    outputMeter.setBufferedToImage (true);
}

void QuillfenAudioProcessorEditor::buildPresetBox()
{
    // Factory programs keep their host program number as item ID - 1.
    presetBox.setTextWhenNothingSelected ("PRESETS");
    // A ComboBox item ID of 0 means "nothing selected", so each ID is the factory index plus one.
    // Unnamed entries are skipped but keep their index, so the IDs still match the host's program
    // numbers. For example, factory[2] becomes ID 3, and choosing it calls setCurrentProgram (2).
    const auto& factory = getFactoryPresets();

    for (size_t i = 0; i < factory.size(); ++i)
        if (factory[i].name.isNotEmpty())
            presetBox.addItem (factory[i].name, (int) i + 1);

    presetBox.onChange = [this]
    {
        const auto id = presetBox.getSelectedId();

        // With nothing selected, the ID is 0 and id - 1 is -1, so no program is set. Open edits
        // end before the program changes, so they do not land in the new values.
        if (id - 1 >= 0 && finishPendingEdits())
            processorRef.setCurrentProgram (id - 1);

        // Whether or not it was applied, the box names what the values are again.
        showPresetIdentity();
    };
    presetBox.presetManager = &presetManager;
    presetBox.firstUserItemId = 10000;
    // Preset actions handled by the box itself go through the same gate and are refused when
    // finishPendingEdits returns false.
    presetBox.beforePresetAction = [this] { return finishPendingEdits(); };
    addAndMakeVisible (presetBox);
}

void QuillfenAudioProcessorEditor::connectPresetManager()
{
    // The processor keeps which preset holds which values; it outlives this editor, so a new one names them too.
    presetManager.onPresetLoaded = [this] (const juce::String& name)
    {
        processorRef.rememberUserPreset (name);
        showPresetIdentity();
    };
    // A saved preset now holds the current values, so it is remembered just like a loaded one.
    presetManager.onPresetSaved = presetManager.onPresetLoaded;
    presetManager.onPresetRenamed = [this] (const juce::String& oldName, const juce::String& newName)
    {
        processorRef.renameUserPreset (oldName, newName);
        showPresetIdentity();
    };
    presetManager.onPresetDeleted = [this] (const juce::String& name)
    {
        processorRef.forgetUserPreset (name);
        showPresetIdentity();
    };
    showPresetIdentity();
}

void QuillfenAudioProcessorEditor::buildHeaderButtons()
{
    // Each slot action first closes the open gestures, so an edit is not split across the two
    // slots.
    slotAButton.onClick = [this]
    {
        if (finishPendingEdits())
            processorRef.switchStateSlot (false);
    };
    slotBButton.onClick = [this]
    {
        if (finishPendingEdits())
            processorRef.switchStateSlot (true);
    };
    copyButton.onClick = [this]
    {
        if (finishPendingEdits())
            processorRef.copyStateToOtherSlot();
    };
    undoButton.onClick = [this] { undoLastEdit(); };
    redoButton.onClick = [this] { redoLastEdit(); };
    linkAllButton.setClickingTogglesState (true);
    // Starts from the processor's LINK ALL state. dontSendNotification keeps this first setting
    // from notifying anything.
    linkAllButton.setToggleState (processorRef.isLinkAll(), juce::dontSendNotification);
    linkAllButton.onClick = [this]
    {
        // By the time onClick runs, the click has already flipped the toggle, so getToggleState is
        // the new value to send.
        if (finishPendingEdits())
            processorRef.setLinkAll (linkAllButton.getToggleState());
    };
    optionsButton.onClick = [this] { showOptionsMenu(); };

    for (auto* button :
         { &slotAButton, &slotBButton, &copyButton, &undoButton, &redoButton, &linkAllButton, &optionsButton })
        addAndMakeVisible (button);
}

void QuillfenAudioProcessorEditor::setHeaderTooltips()
{
    presetBox.setTooltip (utf8 ("PRESETS — factory starting points and your own saved presets; loading replaces the "
                                "current settings. Save, rename and delete your own from this menu"));
    slotAButton.setTooltip (utf8 ("A — switch to state slot A; edits land in the active slot"));
    slotBButton.setTooltip (utf8 ("B — switch to state slot B; compare two setups with COPY"));
    copyButton.setTooltip (utf8 ("COPY — copies the active slot's state into the other slot"));
    undoButton.setTooltip (utf8 ("UNDO — steps back through parameter changes"));
    redoButton.setTooltip (utf8 ("REDO — reapplies an undone change"));
    linkAllButton.setTooltip (utf8 ("LINK ALL — edits reach all six bands; thresholds move relatively, ON/SOLO/MUTE "
                                    "stay per-band"));
    optionsButton.setTooltip (utf8 ("OPTIONS — UI preferences; tooltips on/off, keyboard shortcuts"));
}

void QuillfenAudioProcessorEditor::connectSpectrumDisplay()
{
    spectrumDisplay.onBandSelected = [this] (int band) { selectBand (band); };

    // A threshold drag on the display ends that band's THRESHOLD knob interaction.
    spectrumDisplay.onThresholdDragStart = [this] (int band)
    {
        // Guards against a band index outside the range and against a band whose THRESHOLD knob
        // was not made.
        if (band >= 0 && band < numBands)
            if (auto* knob = bandControls[(size_t) band].thresholdKnob.get())
                knob->endInteraction();
    };
}

void QuillfenAudioProcessorEditor::buildHarmonicsControls()
{
    auto& apvts = processorRef.apvts;
    harmInKnob = std::make_unique<qfnui::PrecisionKnob> (apvts, ParamIDs::harmIn, "IN DRIVE", 0.0,
                                                         qfnui::makePercentFeel (0.0), false);
    harmOutKnob = std::make_unique<qfnui::PrecisionKnob> (apvts, ParamIDs::harmOut, "OUT EXCITER", 0.0,
                                                          qfnui::makePercentFeel (0.0), false);

    // The selectors exist only when the tree holds their parameters. That is why every later use
    // checks them for null.
    if (auto* mode = apvts.getParameter (ParamIDs::harmInMode))
    {
        harmInModeSelector = std::make_unique<glass::SegmentSelector> (
            *mode, juce::StringArray { "DET ONLY", "AUDIBLE" }, false, "MODE", &processorRef.undoManager);
        harmInModeSelector->setName ("Input harmonic mode");
        harmInModeSelector->setComponentID (ParamIDs::harmInMode);
    }

    if (auto* os = apvts.getParameter (ParamIDs::harmOs))
    {
        harmOsSelector = std::make_unique<glass::SegmentSelector> (*os, juce::StringArray { "OFF", "2X", "4X" }, false,
                                                                   "OS", &processorRef.undoManager);
        harmOsSelector->setName ("OS");
        harmOsSelector->setComponentID (ParamIDs::harmOs);
    }

    for (auto* selector : { harmInModeSelector.get(), harmOsSelector.get() })
    {
        if (selector != nullptr)
        {
            selector->accent = glass::accent;
            selector->accentLight = glass::accentBright;
            selector->repaint();
            // A segment change flushes the tree's pending changes into the undo history, so it
            // becomes its own undo step.
            selector->recordPendingChanges = [this] { recordPendingParameterChanges(); };
        }
    }

    harmCompButton.setClickingTogglesState (true);
    harmCompAttachment = makeButtonAttachment (apvts, ParamIDs::harmComp, harmCompButton);
}

void QuillfenAudioProcessorEditor::buildOutputControls()
{
    auto& apvts = processorRef.apvts;
    lookaheadKnob = std::make_unique<qfnui::PrecisionKnob> (apvts, ParamIDs::lookaheadMs, "LOOKAHEAD", 0.0,
                                                            ostryn4::ui::KnobFeel (0.0), true);
    // MIX defaults to 1.0, which percentTextWhole shows as a whole percent.
    mixKnob =
        std::make_unique<qfnui::PrecisionKnob> (apvts, ParamIDs::mix, "MIX", 1.0, qfnui::makePercentFeel (1.0), true);
    outputKnob = std::make_unique<qfnui::PrecisionKnob> (apvts, ParamIDs::outputTrim, "OUTPUT", 0.0,
                                                         qfnui::makeOutputFeel(), true);
}

void QuillfenAudioProcessorEditor::addHarmonicsAndOutputControls()
{
    // The list is typed as Component* because it mixes knobs, selectors and a button. Missing
    // selectors are skipped.
    for (auto* c : std::initializer_list<juce::Component*> { harmInKnob.get(), harmOutKnob.get(), lookaheadKnob.get(),
                                                             mixKnob.get(), outputKnob.get(), harmInModeSelector.get(),
                                                             harmOsSelector.get(), &harmCompButton })
        if (c != nullptr)
            addAndMakeVisible (c);
}

void QuillfenAudioProcessorEditor::setHarmonicsAndOutputTextFormats()
{
    // The knobs are dereferenced without a check because buildHarmonicsControls and
    // buildOutputControls always create them.
    harmInKnob->slider.textFromValueFunction = qfnui::percentText;
    harmInKnob->slider.valueFromTextFunction = qfnui::percentParse;
    harmOutKnob->slider.textFromValueFunction = qfnui::percentText;
    harmOutKnob->slider.valueFromTextFunction = qfnui::percentParse;
    lookaheadKnob->slider.textFromValueFunction = qfnui::lookaheadText;
    lookaheadKnob->slider.valueFromTextFunction = qfnui::lookaheadParse;
    mixKnob->slider.textFromValueFunction = qfnui::percentTextWhole;
    mixKnob->slider.valueFromTextFunction = qfnui::percentParse;
    // OUTPUT keeps the slider's own number text and only adds the unit.
    outputKnob->slider.setTextValueSuffix (" dB");

    // updateText redraws each label with its new converters now, instead of waiting for the next
    // value change.
    for (auto* knob : { harmInKnob.get(), harmOutKnob.get(), lookaheadKnob.get(), mixKnob.get(), outputKnob.get() })
        knob->slider.updateText();
}

void QuillfenAudioProcessorEditor::setHarmonicsAndOutputTooltips()
{
    // These tooltips become the first part of each readout's tooltip when installReadoutParser
    // runs afterwards.
    harmInKnob->slider.setTooltip (
        utf8 ("IN DRIVE — harmonic drive into each band's detector; audible in AUDIBLE mode; 0–100 %"));

    if (harmInModeSelector != nullptr)
        harmInModeSelector->setTooltip (
            utf8 ("MODE — DET ONLY drives just the detectors; AUDIBLE saturates the band audio pre-compression"));

    if (harmOsSelector != nullptr)
        harmOsSelector->setTooltip (
            utf8 ("OS — oversamples the audible pre-sat 2x/4x; less aliasing, some added latency"));

    harmCompButton.setTooltip (
        utf8 ("COMP — trims the audible pre-sat by 6 dB × IN DRIVE; a fixed trim, not a loudness match"));
    harmOutKnob->slider.setTooltip (utf8 ("OUT EXCITER — post-sum exciter; tone-filtered, auto level-matched within "
                                          "±6 dB, so settings above about 45 % play louder; 0–100 %"));
    lookaheadKnob->slider.setTooltip (
        utf8 ("LOOKAHEAD — delays the audio behind the detectors; 0–10 ms, reported to the host as latency"));
    mixKnob->slider.setTooltip (
        utf8 ("MIX — parallel dry/wet blend; above 100 % adds wet gain; 0–200 %, double-click resets"));
    outputKnob->slider.setTooltip (utf8 ("OUTPUT — final output trim; ±24 dB, double-click resets"));
}

void QuillfenAudioProcessorEditor::installHarmonicsAndOutputReadouts()
{
    // After the tooltips: a readout's tooltip adds the exact-entry hint to its dial's.
    installReadoutParser (*harmInKnob, qfnui::percentEntryParse);
    installReadoutParser (*harmOutKnob, qfnui::percentEntryParse);
    installReadoutParser (*mixKnob, qfnui::percentEntryParse);
    installReadoutParser (*lookaheadKnob, qfnui::lookaheadEntryParse);
    installReadoutParser (*outputKnob, qfnui::decibelEntryParse);
}

void QuillfenAudioProcessorEditor::addUpdateNotice()
{
    // Over the whole editor; resized() gives its chip a place in the header.
    updateNotice = std::make_unique<ondrel::updates::UpdateNotice> (glass::accent);
    addAndMakeVisible (*updateNotice);
    // toFront (false) raises the notice above the other children without taking the keyboard
    // focus.
    updateNotice->toFront (false);
}

void QuillfenAudioProcessorEditor::setIdentityAndSize()
{
    setWantsKeyboardFocus (true);
    setTitle ("Quillfen");
    setDescription ("A six-band compressor with a two-stage harmonics engine, shown over a live spectrum with "
                    "draggable crossovers and thresholds.");
    setResizable (true, true);

    // Setting the limits already lays the editor out at the minimum size.
    sizeConstrainer.setLimits ({ 924, 660 }, { 1680, 1200 });
    // setBoundsConstrained clamps the current bounds into the new limits. The 1120 × 800 start
    // size then lies inside the 924..1680 by 660..1200 range.
    setConstrainer (&sizeConstrainer);
    setBoundsConstrained (getBounds());
    setSize (1120, 800);
}

void QuillfenAudioProcessorEditor::startIntro()
{
    intro.groupCount = 4;
    intro.state = glass::IntroAnimation::start;
    // The intro's start state is applied right away, so the controls do not appear at full
    // strength before the first frame.
    applyIntroAnimation();
}

void QuillfenAudioProcessorEditor::startFallbackFrameClock()
{
    // For windows that get no vertical blanks.
    frameWatchdog.isActive = [this] { return showingCheck.isShowing (*this); };
    frameWatchdog.onFrame = [this] (float deltaMs) { onFrame (deltaMs); };
    frameWatchdog.start();
}

QuillfenAudioProcessorEditor::~QuillfenAudioProcessorEditor()
{
    // No change gesture may stay open on the processor's parameters once the controls are gone.
    finishPendingEdits();

    // The menu's deletion check only drops its result; the menu itself would stay open after the editor. While
    // ours is open it is the one active menu, so closing all closes just ours.
    if (optionsMenuWindow != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();

    // The look-and-feel member is destroyed after this body runs. The editor must not still be
    // using it at that point.
    setLookAndFeel (nullptr);
}

void QuillfenAudioProcessorEditor::routeControlKeysToOpenEntry()
{
    // The std::function captures itself by reference so it can recurse; this works because it is
    // only called before this method returns. It walks the whole child tree depth-first, but the
    // editor itself gets no listener.
    const std::function<void (juce::Component&)> listenOn = [this, &listenOn] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            child->addKeyListener (&openEntryKeys);
            listenOn (*child);
        }
    };

    listenOn (*this);
}

void QuillfenAudioProcessorEditor::setTabOrder()
{
    // Without explicit orders the framework sorts by top edge first, and the harmonics row's knobs stand higher
    // than its selectors and COMP.
    int order = 0;
    // The counter goes up even for a missing control, so its place stays reserved and the controls
    // after it keep their numbers.
    const auto next = [&order] (juce::Component* c)
    {
        ++order;

        if (c != nullptr)
            c->setExplicitFocusOrder (order);
    };

    for (auto* c :
         std::initializer_list<juce::Component*> { &presetBox, &slotAButton, &slotBButton, &copyButton, &undoButton,
                                                   &redoButton, &linkAllButton, &optionsButton, &spectrumDisplay })
        next (c);

    // One band's set shows at a time; they share their places in the order.
    const auto bandStart = order;

    // Every band restarts at the same number. With nine header items, each band's ON button gets
    // 10. After the loop, order ends where the last band left it, and that value is the same for
    // every band because null controls still count.
    for (const auto& controls : bandControls)
    {
        order = bandStart;

        for (auto* c : { (juce::Component*) controls.onButton.get(), (juce::Component*) controls.soloButton.get(),
                         (juce::Component*) controls.muteButton.get() })
            next (c);

        for (auto* knob : controls.getKnobs())
            next (knob);

        next (controls.detectSelector.get());
        next (controls.modeSelector.get());
    }

    for (auto* c : std::initializer_list<juce::Component*> { harmInKnob.get(), harmInModeSelector.get(),
                                                             harmOsSelector.get(), &harmCompButton, harmOutKnob.get(),
                                                             lookaheadKnob.get(), mixKnob.get(), outputKnob.get() })
        next (c);
}

//==============================================================================
bool QuillfenAudioProcessorEditor::getSettingsFlag (
    const std::shared_ptr<ostryn4::ui::detail::SharedSettingsFile>& settings, const char* key)
{
    // A null settings file gives true, and so does a missing key through the default passed to
    // getBoolValue.
    return settings != nullptr ? settings->getBoolValue (key, true) : true;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
QuillfenAudioProcessorEditor::makeButtonAttachment (juce::AudioProcessorValueTreeState& apvts,
                                                    const juce::String& parameterID, juce::Button& button)
{
    // Without the parameter the attachment stays empty and the button is a plain toggle.
    return std::make_unique<ButtonAttachment> (apvts, parameterID, button);
}

QuillfenAudioProcessorEditor*
QuillfenAudioProcessorEditor::findEditor (const juce::Component::SafePointer<juce::Component>& ref)
{
    // Gives null when the component is gone, or when it is not a QuillfenAudioProcessorEditor.
    return dynamic_cast<QuillfenAudioProcessorEditor*> (ref.getComponent());
}

void QuillfenAudioProcessorEditor::installReadoutParser (
    qfnui::PrecisionKnob& knob, std::function<std::optional<float> (const juce::String&)> parser)
{
    // The slider is a member of the same knob as the readout, so the captured pointer lives as
    // long as the converter that uses it.
    auto* slider = &knob.slider;
    knob.readout.setTextConverters ([slider] (float value)
                                    { return ostryn4::ui::trimTrailingZeros (slider->getTextFromValue (value)); },
                                    std::move (parser));
    // The dial's tooltip is copied once here; a later change to the slider's tooltip does not
    // reach the readout.
    knob.readout.setTooltip (knob.slider.getTooltip() + " Click for exact entry; Return commits, Escape cancels.");
}

//==============================================================================
void QuillfenAudioProcessorEditor::visibilityChanged()
{
    // The renderer is chosen again whenever the visibility changes. A hidden editor also closes
    // its edits, so no gesture stays open while it cannot be seen.
    rendererChoice.apply (*this);

    if (! isVisible())
        finishPendingEdits();
}

void QuillfenAudioProcessorEditor::parentHierarchyChanged()
{
    rendererChoice.apply (*this);
    // A new parent can mean a new desktop window, so the pointer routing re-attaches to it.
    pointerRouting.followDesktopWindow();
}

bool QuillfenAudioProcessorEditor::hitTest (int x, int y)
{
    // With several editors in a host's windows, the one the pointer is really in takes the event and comes to the
    // front of the framework's window list, also when a paint asks (the routing says why that is safe).
    if (const auto claimed = pointerRouting.claimsPointer ({ x, y }))
        return *claimed;

    return juce::AudioProcessorEditor::hitTest (x, y);
}

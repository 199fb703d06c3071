#pragma once

#include "dsp/BandExclusion.h"
#include "editor/BandControls.h"
#include "editor/EditorSizeConstrainer.h"
#include "editor/PrecisionKnob.h"
#include "editor/QfLookAndFeel.h"
#include "editor/SpectrumCrossoverDisplay.h"
#include "plugin/HostEventPump.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetComboBox.h"
#include "presets/PresetManager.h"
#include "ui/ClickFocusKeeper.h"
#include "ui/EmbeddedPointer.h"
#include "ui/FrameWatchdog.h"
#include "ui/RendererChoice.h"
#include "ui/ResizeSettle.h"
#include "ui/ShortcutList.h"
#include "ui/ShortcutSheet.h"
#include "ui/ShowingCheck.h"
#include "ui/UiOptions.h"
#include "ui/glass/FlatMeter.h"
#include "ui/glass/GlassAnimation.h"
#include "ui/glass/GlassPanel.h"
#include "ui/glass/SegmentSelector.h"
#include "updates/UpdateNotice.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

/** The plug-in's window content: header with presets, slots and undo, the spectrum display with its meters and the
    floating band bar, the harmonics row and the output row. The host owns it and deletes it before the processor.

    The members' declaration order is the construction order and matters: the look-and-feel outlives every child,
    the preset manager outlives the preset box, the display exists before the band controls that call it, and the
    vertical-blank attachment goes first. Message thread only. */
class QuillfenAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuillfenAudioProcessorEditor (QuillfenAudioProcessor& processor);
    ~QuillfenAudioProcessorEditor() override;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    void resized() override;

    /** The floating glass panel behind the band control bar, with a margin for its shadow; takes no clicks. */
    class FloatingBar : public juce::Component
    {
    public:
        FloatingBar();
        void paint (juce::Graphics& g) override;

        /** Leaves out the film grain, the costliest and least visible layer, while the editor's size settles. */
        bool grainWaits = false;
    };

    /** The stored boolean setting, true when the key or the whole settings file is missing. */
    static bool getSettingsFlag (const std::shared_ptr<ostryn4::ui::detail::SharedSettingsFile>& settings,
                                 const char* key);

    /** A button attachment bound to the parameter when the tree holds it, else an empty one that drives nothing. */
    static std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    makeButtonAttachment (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterID,
                          juce::Button& button);

    /** The editor a weak reference still points at, or null. For callbacks that can outlive the editor. */
    static QuillfenAudioProcessorEditor* findEditor (const juce::Component::SafePointer<juce::Component>& ref);

    /** The readout shows the dial's text without trailing zeros and accepts what the parser accepts. */
    static void installReadoutParser (qfnui::PrecisionKnob& knob,
                                      std::function<std::optional<float> (const juce::String&)> parser);

    /** A band edge for the status line: "2.50 kHz" from 1 kHz up, else the plain number, as in "99.5 Hz". */
    static juce::String formatFrequencyLabel (float hz);

    /** Fades a component and moves it down by offsetY pixels (no transform at 0). */
    static void setComponentFade (juce::Component& component, float alpha, float offsetY);

    /** The state of the band on show and of the harmonics stage, as the band status line reads it. */
    struct BandStatusInputs
    {
        int band = 0;
        bool on = true;
        BandExclusion exclusion = BandExclusion::none;
        bool upward = false, audible = false, lowLatency = false;
        float lowHz = audibleLowHz, highHz = audibleHighHz;
    };

    /** What the editor shows for those inputs: the status line, the harmonics note, which controls work, and the
        tooltips that say why. */
    struct BandStatus
    {
        juce::String line, harmonicsNote;
        bool osEnabled = false, compEnabled = false, bandControlsEnabled = false;
        juce::String osTooltip, compTooltip, rangeTooltip, onTooltip;
    };

    static BandStatus describeBandStatus (const BandStatusInputs& inputs);

private:
    friend struct QuillfenEditorTestAccess;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // The constructor's steps, in the order it takes them.
    void applyLook();
    void prepareBackgroundGlass();
    void findParameterValues();
    void addDisplayAndMeters();
    void buildPresetBox();
    void connectPresetManager();
    void buildHeaderButtons();
    void setHeaderTooltips();
    void connectSpectrumDisplay();
    void buildHarmonicsControls();
    void buildOutputControls();
    void addHarmonicsAndOutputControls();
    void setHarmonicsAndOutputTextFormats();
    void setHarmonicsAndOutputTooltips();
    void installHarmonicsAndOutputReadouts();
    void addUpdateNotice();
    void setIdentityAndSize();
    void startIntro();
    void startFallbackFrameClock();

    /** Puts openEntryKeys on every control the editor is built with. */
    void routeControlKeysToOpenEntry();

    void buildBandControls (int band);
    void setupBandKnobFormats (BandControls& controls);
    void layoutBandBar (int band);

    /** Tab goes through the header left to right, then the display, the band bar, the harmonics row and the output
        row, each in the order it is laid out. */
    void setTabOrder();

    /** Ends every open knob drag, readout edit, wheel burst and display interaction; false when that deleted the
        editor. */
    bool finishPendingEdits();
    void selectBand (int band);
    // The band selection's steps.
    /** Shows the band's controls and hides every other band's; false when ending a hidden knob's edit deleted the
        editor. */
    bool showOnlyBandControls (int band);
    /** Moves the editor's accent, the display's backdrop and the background glass to the band's colour, cross-fading
        while the editor is on screen. */
    void applyBandAccent (juce::Colour colour);
    void tintBackgroundGlass (juce::Colour tint, bool crossFade);
    void startAccentTransition (juce::Colour target);

    /** Toggles "on", "solo" or "mute" of the band on show as one gesture and one undo step. */
    void toggleSelectedBandFlag (const char* name);

    /** Gives a key to the value box or crossover entry open for typing whose field does not hold the keyboard
        focus; false when there is none (a field that holds the focus gets its keys first anyway). */
    bool passKeyToOpenEntry (const juce::KeyPress& key);

    /** Listens on every control, so that a key meets an open value box before the control that holds the focus
        acts on it: inside a host's window the framework can hand the focus back to the control that had it when the
        user last left the window, after the box's field took it. */
    class OpenEntryKeys : public juce::KeyListener
    {
    public:
        explicit OpenEntryKeys (QuillfenAudioProcessorEditor& e)
            : editor (e)
        {
        }

        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            return editor.passKeyToOpenEntry (key);
        }

    private:
        QuillfenAudioProcessorEditor& editor;
    };

    /** Sets a two-state parameter to its other state as one gesture and one undo step with this name. */
    void toggleParameterAsUndoStep (const juce::String& parameterID, const juce::String& transactionName);

    /** UNDO and REDO of the header and the keys, after every pending edit has ended. */
    void undoLastEdit();
    void redoLastEdit();

    /** The parameter tree writes value changes into the undo history only when it flushes them, normally from a
        timer; this flushes now, so that an edit lands in the transaction it belongs to. */
    void recordPendingParameterChanges();

    /** Shows in the preset box, and ticks in its menu, the preset the current values are, or "PRESETS". */
    void showPresetIdentity();

    /** Brings the status line and what it keeps in step up to date; false when that deleted the editor. */
    bool updateBandStatus();
    BandStatusInputs readBandStatusInputs() const;
    /** Stores the inputs the status is built from; false when they are those stored last. */
    bool rememberStatusInputs (const BandStatusInputs& inputs);
    void applyHarmonicsStatus (const BandStatus& status);
    /** The band's eight knobs and two selectors; false when ending a knob's edit deleted the editor. */
    bool enableBandControls (BandControls& controls, bool enabled);
    void setBandTooltips (BandControls& controls, const BandStatus& status);
    void applyIntroAnimation();
    void applyAccentColour (juce::Colour accent);
    /** The OS selector's opacity: the harmonics row's intro fade, dimmed further while the selector is disabled. */
    float getOsSelectorAlpha() const;

    void buildShortcutList();
    juce::PopupMenu buildOptionsMenu();
    void showOptionsMenu();
    void toggleLowLatency();
    void showShortcutSheet();

    void onVBlank (double timestampSeconds);
    void onFrame (float deltaMs);

    // The frame's steps, in the order it takes them; the times are the frame's, never negative.
    void advanceIntro (float elapsedMs);
    void advanceBackgroundFade (float elapsedMs);
    /** Renders the glass that waited for the size to settle, once it has. */
    void renderGlassOnceSizeSettles (float elapsedMs);
    void advanceAccentTransition (float elapsedMs);
    void finishAnimationsIfHidden();
    void takeKeyboardFocusOnShow (float elapsedMs);
    void updateMeters();
    void updateHarmonicsGlow();
    void advanceSelectorAnimations();
    /** The header's slots, LINK ALL, UNDO, REDO and preset box follow the processor. */
    void followProcessorState();

    /** Repaints the part of an area that lies inside the editor, if any. */
    void repaintWithin (juce::Rectangle<int> area);

    void paintHeader (juce::Graphics& g);
    void paintHarmonicsRow (juce::Graphics& g);
    void paintOutputRow (juce::Graphics& g);

    //==============================================================================
    QuillfenAudioProcessor& processorRef;
    qfnui::EditorSizeConstrainer sizeConstrainer;
    qfnui::QfLookAndFeel lookAndFeel;
    /** Before the controls, which hold it as a key listener. */
    OpenEntryKeys openEntryKeys { *this };
    ostryn4::ui::ClickFocusKeeper clickFocusKeeper { *this };
    ostryn4::ui::EmbeddedPointerRouting pointerRouting { *this };
    ondrel::HostEventPump hostEventPump { [&p = processorRef] { return p.getHostComponentHandler(); } };
    ostryn4::ui::UiOptions uiOptions;
    ostryn4::ui::RendererChoice rendererChoice;
    ondrel::presets::PresetManager presetManager;
    ondrel::presets::PresetComboBox presetBox;
    juce::TextButton slotAButton { "A" }, slotBButton { "B" }, copyButton { "COPY" }, undoButton { "UNDO" },
        redoButton { "REDO" }, linkAllButton { "LINK ALL" }, optionsButton { "..." };
    ostryn4::ui::ShortcutList shortcutList;
    std::unique_ptr<ostryn4::ui::ShortcutSheet> shortcutSheet;
    /** The options menu's window while it is open, to close it with the editor. */
    juce::Component::SafePointer<juce::Component> optionsMenuWindow;
    SpectrumCrossoverDisplay spectrumDisplay;
    ostryn4::glass::FlatMeter inputMeter { "IN" }, outputMeter { "OUT" };
    FloatingBar floatingBar;
    std::array<BandControls, numBands> bandControls;
    std::unique_ptr<qfnui::PrecisionKnob> harmInKnob, harmOutKnob;
    std::unique_ptr<ostryn4::glass::SegmentSelector> harmInModeSelector, harmOsSelector;
    juce::TextButton harmCompButton { "COMP" };
    std::unique_ptr<ButtonAttachment> harmCompAttachment;
    std::unique_ptr<qfnui::PrecisionKnob> lookaheadKnob, mixKnob, outputKnob;

    int selectedBand = -1;
    int statusKey = -1;
    float statusLow = -1.0f, statusHigh = -1.0f;
    juce::String statusText, harmonicsNote;
    ostryn4::glass::IntroAnimation intro;
    ostryn4::glass::AnimatedColour accentAnimation;
    double lastFrameTime = -1.0, minFrameInterval = 0.0125, lastAcceptedVBlank = -1.0;
    ostryn4::glass::GlassPanelCache backgroundCache;
    /** The background and harmonics glass of an editor on screen wait for a new size to settle. */
    ostryn4::ui::ResizeSettle resizeSettle;
    juce::Image harmonicsImage;
    bool harmonicsImageDirty = true;
    float paintScale = 1.0f;
    /** Whether the keyboard focus has been inside the editor yet, and how long the editor has been shown without. */
    bool keyboardFocusTaken = false;
    float msShownWithoutFocus = 0.0f;

    std::atomic<float>* harmInValue = nullptr;
    std::atomic<float>* harmInModeValue = nullptr;
    std::atomic<float>* lowLatencyValue = nullptr;
    std::array<std::atomic<float>*, numBands> bandOnValues {}, bandMuteValues {}, bandSoloValues {}, bandModeValues {};
    std::array<std::atomic<float>*, numCrossovers> crossoverValues {};
    float harmonicsGlow = 0.0f;

    juce::Rectangle<int> headerArea, harmonicsArea, harmonicsFlowArea, outputArea, bandBarArea, statusArea,
        outputStageArea;

    std::unique_ptr<ondrel::updates::UpdateNotice> updateNotice;
    /** Both frame clocks ask it on every tick, so an idle editor does not ask the window system each time. */
    ostryn4::ui::ShowingCheck showingCheck;
    ostryn4::ui::FrameWatchdog frameWatchdog;
    juce::VBlankAttachment vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillfenAudioProcessorEditor)
};

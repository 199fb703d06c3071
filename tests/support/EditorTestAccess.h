/*
 * Gives tests reach into QuillfenAudioProcessorEditor through static functions that take the
 * editor and return one of its members or the result of one of its calls. Most members come back
 * by reference, so a test can read state and also set it, such as the frame clocks or the focus
 * flags, before driving onVBlank or onFrame by hand. restartIntro and finishIntro set the intro's
 * state first and then call applyIntroAnimation, so the editor takes on that state at once.
 */
#pragma once

// The editor's private parts, for the editor tests and the gallery: its children, the rectangles its layout stores
// and the state its frames and painting use.

#include "editor/PluginEditor.h"

#include <array>
#include <memory>

struct QuillfenEditorTestAccess
{
    using Editor = QuillfenAudioProcessorEditor;

    // b is not checked, so it must be an index into bandControls.
    static BandControls& band (Editor& e, int b) { return e.bandControls[(size_t) b]; }
    static int selectedBand (const Editor& e) { return e.selectedBand; }
    static void selectBand (Editor& e, int b) { e.selectBand (b); }
    static void layoutBandBar (Editor& e, int b) { e.layoutBandBar (b); }
    static bool finishPendingEdits (Editor& e) { return e.finishPendingEdits(); }

    static ondrel::presets::PresetComboBox& presetBox (Editor& e) { return e.presetBox; }
    static ondrel::presets::PresetManager& presetManager (Editor& e) { return e.presetManager; }
    static ostryn4::ui::UiOptions& uiOptions (Editor& e) { return e.uiOptions; }
    // Null while the editor holds no update notice.
    static ondrel::updates::UpdateNotice* updateNotice (Editor& e) { return e.updateNotice.get(); }
    static SpectrumCrossoverDisplay& display (Editor& e) { return e.spectrumDisplay; }
    static ostryn4::glass::FlatMeter& inputMeter (Editor& e) { return e.inputMeter; }
    static ostryn4::glass::FlatMeter& outputMeter (Editor& e) { return e.outputMeter; }
    static juce::Component& floatingBar (Editor& e) { return e.floatingBar; }
    static qfnui::QfLookAndFeel& lookAndFeel (Editor& e) { return e.lookAndFeel; }
    static ostryn4::ui::EmbeddedPointerRouting& pointerRouting (Editor& e) { return e.pointerRouting; }

    /** A, B, COPY, UNDO, REDO, LINK ALL, "...". */
    static std::array<juce::TextButton*, 7> headerButtons (Editor& e)
    {
        return { &e.slotAButton, &e.slotBButton,   &e.copyButton,   &e.undoButton,
                 &e.redoButton,  &e.linkAllButton, &e.optionsButton };
    }

    /** IN DRIVE, OUT EXCITER, LOOKAHEAD, MIX, OUTPUT. */
    static std::array<qfnui::PrecisionKnob*, 5> globalKnobs (Editor& e)
    {
        // Each entry is the knob's raw pointer, so it is null for a knob pointer that holds
        // nothing; the order matches the list above.
        return { e.harmInKnob.get(), e.harmOutKnob.get(), e.lookaheadKnob.get(), e.mixKnob.get(), e.outputKnob.get() };
    }

    // Null when the editor holds no such selector, as with the other selector below.
    static ostryn4::glass::SegmentSelector* harmInModeSelector (Editor& e) { return e.harmInModeSelector.get(); }
    static ostryn4::glass::SegmentSelector* harmOsSelector (Editor& e) { return e.harmOsSelector.get(); }
    static juce::TextButton& harmCompButton (Editor& e) { return e.harmCompButton; }

    struct Areas
    {
        // Plain copies of the editor's stored layout rectangles.
        juce::Rectangle<int> header, harmonics, harmonicsFlow, output, bandBar, status, outputStage;
    };

    // The rectangles are copied now, so a later layout does not change an Areas already taken.
    static Areas areas (const Editor& e)
    {
        return { e.headerArea,  e.harmonicsArea, e.harmonicsFlowArea, e.outputArea,
                 e.bandBarArea, e.statusArea,    e.outputStageArea };
    }

    static ostryn4::glass::GlassPanelCache& backgroundCache (Editor& e) { return e.backgroundCache; }
    static ostryn4::glass::IntroAnimation& intro (Editor& e) { return e.intro; }
    static bool harmonicsImageDirty (const Editor& e) { return e.harmonicsImageDirty; }
    static const juce::Image& harmonicsImage (const Editor& e) { return e.harmonicsImage; }

    static ostryn4::glass::AnimatedColour& accent (Editor& e) { return e.accentAnimation; }
    static void applyAccentColour (Editor& e, juce::Colour c) { e.applyAccentColour (c); }
    // Goes through the editor's own getter rather than a stored field.
    static float osSelectorAlpha (const Editor& e) { return e.getOsSelectorAlpha(); }

    // Frames, driven by hand with made-up time stamps.
    static void onVBlank (Editor& e, double seconds) { e.onVBlank (seconds); }
    static void onFrame (Editor& e, float deltaMs) { e.onFrame (deltaMs); }
    // Writable, so a test can put the frame clock where it needs it before the next onFrame or
    // onVBlank.
    static double& lastFrameTime (Editor& e) { return e.lastFrameTime; }
    static double& lastAcceptedVBlank (Editor& e) { return e.lastAcceptedVBlank; }
    static ostryn4::ui::FrameWatchdog& frameWatchdog (Editor& e) { return e.frameWatchdog; }
    // Writable, so a test can choose whether the editor behaves as if it has taken the keyboard
    // focus.
    static bool& keyboardFocusTaken (Editor& e) { return e.keyboardFocusTaken; }
    static float& msShownWithoutFocus (Editor& e) { return e.msShownWithoutFocus; }
    static float harmonicsGlow (const Editor& e) { return e.harmonicsGlow; }

    static bool updateBandStatus (Editor& e) { return e.updateBandStatus(); }
    static const juce::String& statusText (const Editor& e) { return e.statusText; }
    static const juce::String& harmonicsNote (const Editor& e) { return e.harmonicsNote; }

    static const ostryn4::ui::ShortcutList& shortcutList (const Editor& e) { return e.shortcutList; }
    static ostryn4::ui::ShortcutSheet* shortcutSheet (Editor& e) { return e.shortcutSheet.get(); }
    // Builds a fresh menu on each call and returns it by value.
    static juce::PopupMenu buildOptionsMenu (Editor& e) { return e.buildOptionsMenu(); }

    /** Puts the intro back to its start, so that a test can run its frames by hand. */
    static void restartIntro (Editor& e)
    {
        // The state and time are reset before applyIntroAnimation, so the editor shows the intro's
        // first frame.
        e.intro.state = ostryn4::glass::IntroAnimation::start;
        e.intro.elapsedMs = 0.0f;
        e.applyIntroAnimation();
    }

    /** Ends the intro where it would end by itself, for pictures of the finished editor. */
    static void finishIntro (Editor& e)
    {
        // Skips straight to done without running frames, so no time stamps are needed.
        e.intro.state = ostryn4::glass::IntroAnimation::done;
        e.applyIntroAnimation();
        // Asks for a fresh paint so the finished look reaches the next picture taken.
        e.repaint();
    }
};

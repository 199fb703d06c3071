#pragma once

#include "dsp/BandLayout.h"
#include "editor/CrossoverValueEntry.h"
#include "editor/SpectrumAnalyser.h"
#include "editor/SpectrumPlot.h"
#include "ui/GestureCoalescer.h"
#include "ui/KnobFeel.h"
#include "ui/ResizeSettle.h"
#include "ui/ShowingCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class QuillfenAudioProcessor;

/** Decides, frame by frame, whether the display repaints: in every frame in which something changed and the five
    after it, and otherwise once every 120 frames. */
struct RepaintPacer
{
    static constexpr int activeRepaintFrames = 6;
    static constexpr int idleRepaintInterval = 120;

    /** Something on show changed in this frame. */
    void markChanged() noexcept { framesSinceChange = 0; }

    /** Counts one frame; true when the whole display should repaint. */
    bool advanceFrame() noexcept;

    int framesSinceChange = 0;
    int idleFrames = 0;
};

/** The editor's large panel: the live spectrum of the plug-in's input (PRE line) and output (POST fill) over a log
    frequency axis, the five crossovers and six thresholds as handles to drag, each band's gain change as a bar and a
    readout, and a solo and a mute badge per band.

    The editor constructs it with the processor, sets onBandSelected and onThresholdDragStart, lays it out with
    setPlotInsets and setBounds, and calls updateFrame once per frame; it calls cancelInteraction before edits of its
    own. Every change reaches the host inside a change gesture, in a named undo transaction. Message thread only. */
class SpectrumCrossoverDisplay : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum HitKind
    {
        none = 0,
        crossover = 1,
        threshold = 2,
        soloBadge = 3,
        muteBadge = 4,
        band = 5
    };

    /** An element of the plot: a crossover (index 0..4), a band's threshold, badge or area (index 0..5). */
    struct HitTarget
    {
        int kind = none;
        int index = -1;

        bool operator== (const HitTarget& other) const noexcept { return kind == other.kind && index == other.index; }
        bool operator!= (const HitTarget& other) const noexcept { return ! operator== (other); }
    };

    /** The clock, when given, measures the quiet time that ends a wheel or arrow burst. */
    explicit SpectrumCrossoverDisplay (QuillfenAudioProcessor& processor,
                                       ostryn4::ui::GestureCoalescer::MillisecondClock wheelClock = {});
    ~SpectrumCrossoverDisplay() override;

    /** Called when the user starts to change a band's threshold here, so the editor can end that band's knob edit. */
    std::function<void (int band)> onThresholdDragStart;

    /** Called when the selected band changes. */
    std::function<void (int band)> onBandSelected;

    /** The frame step: analyses the engine's samples, smooths the gain readouts, closes a finished entry box and
        repaints as the repaint policy says. May end gestures, so the display may be gone afterwards. */
    void updateFrame (float deltaMs);

    void setSelectedBand (int band);
    int getSelectedBand() const noexcept { return selectedBand; }

    /** Ends a drag, a wheel or arrow burst and closes every entry box without a change. */
    void cancelInteraction();

    /** Opens the exact-entry box of a crossover (0..4) above it. */
    void showCrossoverEntry (int index);

    /** The accent the backdrop is tinted with; animate cross-fades from the previous backdrop. */
    void setAccentColour (juce::Colour colour, bool animate);
    void setIntroProgress (float progress);
    void refreshFillColours();
    void setPlotInsets (int left, int right, int bottom);
    void invalidateBackground();

    SpectrumPlot getPlot() const;
    juce::Rectangle<float> getPlotBounds() const { return getPlot().getBounds(); }
    HitTarget getHitAt (juce::Point<float> position) const;
    CrossoverLimits getCrossoverLimits (int index) const;
    juce::Rectangle<float> getBadgeBounds (int bandIndex, bool isMute) const;

    /** Whether a band is wide enough to show its S and M badges, or its label, clear of its edges; a band too narrow
        for them neither draws nor hit-tests them. Its gain readout and "COMP OFF" note follow the same rule. */
    bool hasRoomForBadges (int bandIndex) const;
    bool hasRoomForLabel (int bandIndex) const;

    const SpectrumTrace& getInputTrace() const noexcept { return preTrace; }
    const SpectrumTrace& getOutputTrace() const noexcept { return postTrace; }
    const juce::String& getGainChangeLabel (int bandIndex) const { return gainChangeLabels[(size_t) bandIndex]; }
    CrossoverValueEntry& getCrossoverEntry (int index) { return *crossoverEntries[(size_t) index]; }
    HitTarget getHoverTarget() const noexcept { return hoverTarget; }
    HitTarget getDragTarget() const noexcept { return dragTarget; }

    /** The crossover (0..4) the arrow keys move while the display shows its keyboard focus, else -1. */
    int getKeyboardCrossover() const;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;
    juce::String getTooltip() override;

private:
    friend struct SpectrumDisplayTestAccess;

    using SafeDisplay = juce::Component::SafePointer<SpectrumCrossoverDisplay>;

    // Values as the display uses them: finite whatever a host sent (a missing pointer reads 0).
    float crossoverHz (int index) const;
    float thresholdDb (int bandIndex) const;
    bool isBandOn (int bandIndex) const;
    float bandLowHz (int bandIndex) const;
    float bandHighHz (int bandIndex) const;

    void analyseFifo (SampleFifo& fifo, SpectrumTrace& trace);
    void updateGainReadouts (bool& changed);
    bool followParameters();
    void onCrossoverParameterChanged (float value);
    void onEntryInteractionStart();
    /** Takes the keyboard focus with that crossover selected and shown as the one the arrows move. */
    void takeFocusAtCrossover (int index);
    void endDrag();
    // A wheel notch or an arrow press, in the order the wheel takes them: which handle, how many steps, then the
    // steps themselves inside the burst's gesture. Each step function says whether the value went out.
    HitTarget getWheelTarget (const juce::MouseEvent& e) const;
    int takeWheelSteps (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    bool stepCrossover (int index, int steps, bool fine, const SafeDisplay& safe);
    bool stepThreshold (int bandIndex, int steps, bool fine, const SafeDisplay& safe);
    bool sendBurstValue (juce::RangedAudioParameter* parameter, double value, const SafeDisplay& safe);
    void rememberWheelHandle (HitTarget target, const juce::MouseEvent& e);
    void forgetWheelHandle();
    /** Whether the pointer has really moved since the last notch took a handle from under it. */
    bool pointerMovedSinceWheel (const juce::MouseEvent& e);
    void callBandSelected (int bandIndex);
    void callThresholdDragStart (int bandIndex);
    void toggleBandFlag (int bandIndex, const char* name, const char* transactionName);
    void resetThreshold (int bandIndex);

    juce::Path buildSpectrumPath (const std::array<float, SpectrumTrace::numBands>& levels,
                                  juce::Rectangle<float> plot) const;
    void drawBadge (juce::Graphics& g, int bandIndex, bool isMute) const;
    static juce::Font getBandLabelFont();
    static juce::Font getScaleLabelFont();
    /** The box a level label of the scale (0, -12 ... -48 dB) is drawn into, and the part its text covers. */
    static juce::Rectangle<float> getScaleLabelBox (const SpectrumPlot& plot, int dB);
    static juce::Rectangle<float> getScaleLabelTextBounds (const SpectrumPlot& plot, int dB);
    void drawThresholdLine (juce::Graphics& g, const SpectrumPlot& plot, float x0, float x1, float y,
                            float thickness) const;
    float getBandWidth (int bandIndex) const;
    bool fitsInBand (int bandIndex, float itemWidth) const;
    /** A band as its drawing sees it: its colour, state and place across the plot. */
    struct BandView
    {
        int index = 0;
        juce::Colour colour;
        bool on = false, selected = false;
        float xLo = 0.0f, xHi = 0.0f, width = 0.0f, centre = 0.0f;
    };

    BandView getBandView (const SpectrumPlot& plot, int bandIndex) const;

    void renderBackground (juce::Image& image, juce::Colour accent);
    // The background's steps, in the order it takes them.
    void prepareBackgroundImage (juce::Image& image) const;
    void paintBackgroundGlass (juce::Graphics& g, const SpectrumPlot& plot, juce::Colour accent) const;
    void paintBandGlow (juce::Graphics& g, const SpectrumPlot& plot, int bandIndex) const;
    void paintLevelGrid (juce::Graphics& g, const SpectrumPlot& plot) const;
    void paintFrequencyLabels (juce::Graphics& g, const SpectrumPlot& plot) const;

    void paintBackdrop (juce::Graphics& g);
    void paintBand (juce::Graphics& g, const SpectrumPlot& plot, int bandIndex);
    // A band's layers below its label and badges.
    void paintGainChange (juce::Graphics& g, const SpectrumPlot& plot, const BandView& view) const;
    void paintGainReadout (juce::Graphics& g, const BandView& view, bool lift) const;
    void paintThreshold (juce::Graphics& g, const SpectrumPlot& plot, const BandView& view) const;
    void paintCrossover (juce::Graphics& g, const SpectrumPlot& plot, int index);

    //==============================================================================
    QuillfenAudioProcessor& processor;
    std::array<std::unique_ptr<juce::ParameterAttachment>, numCrossovers> crossoverAttachments;
    std::array<std::unique_ptr<juce::ParameterAttachment>, numBands> thresholdAttachments;
    std::array<juce::RangedAudioParameter*, numCrossovers> crossoverParameters {};
    std::array<juce::RangedAudioParameter*, numBands> thresholdParameters {};
    std::array<std::atomic<float>*, numCrossovers> crossoverValues {};
    std::array<std::atomic<float>*, numBands> thresholdValues {}, soloValues {}, muteValues {}, onValues {};

    SpectrumAnalyser analyser;
    SpectrumTrace preTrace, postTrace;

    std::array<float, numBands> gainChangeShown {};
    std::array<juce::String, numBands> gainChangeLabels;
    std::array<int, numBands> gainChangeTenths;

    std::array<std::unique_ptr<CrossoverValueEntry>, numCrossovers> crossoverEntries;
    int openEntryIndex = -1;
    int selectedCrossover = 0;
    /** The user works the display from the keyboard: the focused crossover is marked while the display has focus. */
    bool keyboardCue = false;
    bool dragGestureOpen = false;

    bool backgroundDirty = true;
    ostryn4::ui::ResizeSettle resizeSettle;
    /** Asked at every step of a resize, which must not wait for the window system each time. */
    ostryn4::ui::ShowingCheck showingCheck;
    float renderScale = 1.0f;
    juce::Image previousBackground, currentBackground;
    juce::Colour accentColour;
    float accentFade = 1.0f;
    float introProgress = 1.0f;
    bool editHighlight = false;
    int editHighlightFrames = 0;
    juce::Colour postFillTop { 0xFF32475F }, postFillBottom { 0xFF141C28 };

    int selectedBand = 0;
    int plotLeft = 0, plotRight = 0, plotBottom = 0;
    HitTarget hoverTarget, dragTarget;

    ostryn4::ui::WheelStepAccumulator wheelSteps;
    ostryn4::ui::GestureCoalescer wheelCoalescer;
    /** The handle the last wheel notch moved and where the pointer was then, here and on the screen. Later notches go
        to it while the pointer stays there (wheelPointerStill), and through the rest of a burst until the pointer
        reaches another handle; a real move, a click, a key, the pointer leaving and the focus going end it. */
    HitTarget wheelTarget;
    juce::Point<float> wheelPosition, wheelScreenPosition;
    bool wheelPointerStill = false;
    ostryn4::ui::KnobFeel crossoverFeel { crossoverDefaultsHz[0] }, thresholdFeel { BandDefaults::threshDb };
    juce::int64 lastWheelEventTime = 0;
    bool keyStepPending = false;
    juce::Point<float> dragPosition, lastMousePosition;

    RepaintPacer pacer;
    float spectrumChange = 1.0f;
    std::array<float, numCrossovers + 4 * numBands> lastParameterValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumCrossoverDisplay)
};

/*
 * Binds the display to the processor's parameters and moves its state forward once per frame. The
 * constructor looks up each crossover and band parameter and keeps its raw atomic value. It gives
 * each crossover an attachment and a hidden entry box. The accessors turn those raw values into
 * finite, clamped numbers that the limits and the drawing rely on. updateFrame feeds the analyser,
 * eases the gain readouts, closes a finished entry box, ends the edit highlight and asks
 * RepaintPacer whether to repaint. Accent, inset and size changes mark the cached backdrop dirty
 * so that the next paint renders it again.
 */
#include "editor/SpectrumCrossoverDisplay.h"

#include "editor/BandColours.h"
#include "plugin/PluginProcessor.h"
#include "ui/UiText.h"
#include "ui/glass/GlassPalette.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float readoutRiseRate = 0.45f;
constexpr float readoutFallRate = 0.12f;
// The cross-fade adds deltaMs / 280 per frame, so with 16 ms frames it completes in about 18
// frames.
constexpr float accentFadeMs = 280.0f;
// Frames the edit highlight lasts; updateFrame counts them only while a backdrop exists.
constexpr int editHighlightLength = 12;
constexpr float spectrumChangeDecay = 0.9f;

const char* const entryTooltip =
    "Exact split frequency, limited by adjacent crossovers. Hz or kHz; Return commits, Escape cancels.";

float readRaw (const std::atomic<float>* value)
{
    // Relaxed ordering suffices here: the display needs only a recent value of each parameter, not
    // ordering against other memory.
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

// Wheel and key steps land on equal-tempered pitches through A = 440 Hz.
ostryn4::ui::KnobFeel makeCrossoverFeel()
{
    ostryn4::ui::KnobFeel feel (crossoverDefaultsHz[0]);
    feel.gridKind = ostryn4::ui::KnobFeel::logarithmicGrid;
    // One step multiplies the frequency by a semitone ratio of about 1.0595, so 440 Hz becomes
    // about 466 Hz. The fine step is a tenth of a semitone, about 1.0058.
    feel.step = std::pow (2.0, 1.0 / 12.0);
    feel.fineStep = std::pow (2.0, 1.0 / 120.0);
    feel.gridOrigin = 440.0;
    feel.fineDragFactor = 0.1;
    feel.snapInterval = 0.0;
    feel.snapTolerance = 0.15;
    feel.snapTarget = 0.0;
    feel.snapTargetTolerance = 0.0;
    feel.resetOnDoubleClick = false;
    return feel;
}

ostryn4::ui::KnobFeel makeThresholdFeel()
{
    ostryn4::ui::KnobFeel feel (BandDefaults::threshDb);
    feel.gridKind = ostryn4::ui::KnobFeel::linearGrid;
    // Whole-decibel steps, with tenths under the fine modifier, on a linear grid counted from 0
    // dB.
    feel.step = 1.0;
    feel.fineStep = 0.1;
    feel.gridOrigin = 0.0;
    feel.fineDragFactor = 0.1;
    feel.snapInterval = 1.0;
    feel.snapTolerance = 0.15;
    feel.snapTarget = 0.0;
    feel.snapTargetTolerance = 0.35;
    feel.resetOnDoubleClick = true;
    return feel;
}

// A crossover's entry box steps on the display's grid and resets to the crossover's default.
ostryn4::ui::KnobFeel makeEntryFeel (const ostryn4::ui::KnobFeel& crossoverFeel, float defaultHz)
{
    // A copy, so the entry keeps the display's semitone grid and drag factor; only the
    // double-click reset differs.
    auto feel = crossoverFeel;
    feel.resetOnDoubleClick = true;
    feel.resetValue = defaultHz;
    return feel;
}
} // namespace

bool RepaintPacer::advanceFrame() noexcept
{
    // Capping at activeRepaintFrames before adding one holds the count at 7 at most, so a long
    // idle spell cannot overflow it. After markChanged, calls 1 to 6 repaint and call 7 starts the
    // idle count.
    framesSinceChange = std::min (framesSinceChange, activeRepaintFrames) + 1;

    if (framesSinceChange <= activeRepaintFrames)
    {
        idleFrames = 0;
        return true;
    }

    // The idle count restarts at every active repaint, so an idle repaint comes 120 frames after
    // the last repaint of either kind.
    if (++idleFrames >= idleRepaintInterval)
    {
        idleFrames = 0;
        return true;
    }

    return false;
}

SpectrumCrossoverDisplay::SpectrumCrossoverDisplay (QuillfenAudioProcessor& p,
                                                    ostryn4::ui::GestureCoalescer::MillisecondClock wheelClock)
    : processor (p)
    , accentColour (qfnui::bandAccentColours[0])
    , wheelCoalescer (std::move (wheelClock))
{
    setWantsKeyboardFocus (true);
    ostryn4::ui::setTitleAndDescription (*this, "Spectrum and crossover display",
                                         "Live spectrum, draggable crossovers and thresholds, per-band gain reduction");

    auto& tree = processor.apvts;
    crossoverFeel = makeCrossoverFeel();
    thresholdFeel = makeThresholdFeel();

    for (int i = 0; i < numCrossovers; ++i)
    {
        const auto id = crossoverParameterId (i);
        const auto n = juce::String (i + 1);
        auto* parameter = tree.getParameter (id);
        // Both slots are filled even when the lookup fails, and readRaw turns a null value pointer
        // into 0.
        crossoverParameters[(size_t) i] = parameter;
        crossoverValues[(size_t) i] = tree.getRawParameterValue (id);

        if (parameter == nullptr)
        {
            jassertfalse;
            continue;
        }

        // The attachment gets no undo manager, and its callback only raises the edit highlight,
        // whatever the source of the change.
        crossoverAttachments[(size_t) i] = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float value) { onCrossoverParameterChanged (value); }, nullptr);

        auto entry =
            std::make_unique<CrossoverValueEntry> (*parameter, "CROSSOVER " + n, entryTooltip, &processor.undoManager);
        entry->setComponentID ("xover" + n);
        // Parsing asks for the limits at that moment, so a typed value is held between the
        // crossover's current neighbours.
        entry->setTextConverters ([] (float value) { return crossoverEntryText (value); },
                                  [this, i] (const juce::String& text)
                                  { return crossoverEntryParse (text, getCrossoverLimits (i)); });
        entry->onInteractionStart = [this] { onEntryInteractionStart(); };
        // Closing the box with focus hands the focus back to the display with this crossover
        // marked.
        entry->onCloseWithFocus = [this, i] { takeFocusAtCrossover (i); };
        entry->backgroundColour = ostryn4::glass::base;
        entry->textColour = ostryn4::glass::textPrimary;
        entry->accentColour = qfnui::bandAccentColours[(size_t) i];
        entry->applyEditorColours();
        entry->repaint();
        entry->setFeel (makeEntryFeel (crossoverFeel, crossoverDefaultsHz[(size_t) i]));
        // Added hidden; showCrossoverEntry shows it, and updateFrame hides it again once editing
        // ends.
        addChildComponent (*entry);
        crossoverEntries[(size_t) i] = std::move (entry);
    }

    for (int b = 0; b < numBands; ++b)
    {
        const auto id = bandParameterId (b, "thresh");
        auto* parameter = tree.getParameter (id);
        thresholdParameters[(size_t) b] = parameter;

        // The callback does nothing: threshold changes from elsewhere reach the display through
        // the raw values that followParameters compares each frame.
        if (parameter != nullptr)
            thresholdAttachments[(size_t) b] = std::make_unique<juce::ParameterAttachment> (
                *parameter, [] (float) {}, nullptr);
        else
            jassertfalse;

        thresholdValues[(size_t) b] = tree.getRawParameterValue (id);
        soloValues[(size_t) b] = tree.getRawParameterValue (bandParameterId (b, "solo"));
        muteValues[(size_t) b] = tree.getRawParameterValue (bandParameterId (b, "mute"));
        onValues[(size_t) b] = tree.getRawParameterValue (bandParameterId (b, "on"));
    }

    // -1 never matches the first frame's rounded value of 0, so the first update writes every
    // label.
    gainChangeTenths.fill (-1);

    // Each wheel or arrow burst opens one named undo transaction, so the whole burst undoes as one
    // step.
    wheelCoalescer.setGestureStartCallback ([&undo = processor.undoManager]
                                            { undo.beginNewTransaction ("Wheel edit"); });
}

// Runs while every member still exists, so open gestures end before the attachments and entry
// boxes are destroyed.
SpectrumCrossoverDisplay::~SpectrumCrossoverDisplay() { cancelInteraction(); }

//==============================================================================
float SpectrumCrossoverDisplay::crossoverHz (int index) const
{
    const auto raw = readRaw (crossoverValues[(size_t) index]);

    // A host may send anything; an undefined value stands at the crossover's default rather than spread into
    // limits, drags and values sent back.
    if (! std::isfinite (raw))
        return crossoverDefaultsHz[(size_t) index];

    return std::clamp (raw, SpectrumPlot::minHz, SpectrumPlot::maxHz);
}

float SpectrumCrossoverDisplay::thresholdDb (int bandIndex) const
{
    const auto raw = readRaw (thresholdValues[(size_t) bandIndex]);

    // A non-finite threshold stands at the parameter's default, mapped from its normalised form,
    // or at BandDefaults::threshDb when the parameter is missing.
    if (! std::isfinite (raw))
    {
        const auto* parameter = thresholdParameters[(size_t) bandIndex];
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getDefaultValue())
                                    : BandDefaults::threshDb;
    }

    return std::clamp (raw, -60.0f, 0.0f);
}

bool SpectrumCrossoverDisplay::isBandOn (int bandIndex) const { return readRaw (onValues[(size_t) bandIndex]) > 0.5f; }

float SpectrumCrossoverDisplay::bandLowHz (int bandIndex) const
{
    // Band b spans crossover b-1 to crossover b. Band 0 starts at the plot's lowest frequency and
    // the last band ends at its highest.
    return bandIndex > 0 ? crossoverHz (bandIndex - 1) : SpectrumPlot::minHz;
}

float SpectrumCrossoverDisplay::bandHighHz (int bandIndex) const
{
    return bandIndex < numCrossovers ? crossoverHz (bandIndex) : SpectrumPlot::maxHz;
}

SpectrumPlot SpectrumCrossoverDisplay::getPlot() const
{
    return SpectrumPlot::forComponent (getWidth(), getHeight(), plotLeft, plotRight, plotBottom);
}

CrossoverLimits SpectrumCrossoverDisplay::getCrossoverLimits (int index) const
{
    CrossoverLimits limits;
    // Each crossover stays at least 5 % above its lower neighbour and 5 % below its upper one,
    // rounded inwards. Between 250 Hz and 1234 Hz the limits are 263 Hz (262.5 rounded up) and
    // 1172 Hz (1172.3 rounded down). The outer crossovers stop at the audible bounds instead.
    limits.lo = index == 0 ? (int) audibleLowHz : (int) std::ceil ((double) crossoverHz (index - 1) * 1.05);
    limits.hi =
        index < numCrossovers - 1 ? (int) std::floor ((double) crossoverHz (index + 1) * 0.95) : (int) audibleHighHz;
    return limits;
}

//==============================================================================
void SpectrumCrossoverDisplay::analyseFifo (SampleFifo& fifo, SpectrumTrace& trace)
{
    // The largest change reported by either trace is kept, and updateFrame decays it.
    spectrumChange = std::max (spectrumChange, analyser.analyseFifo (fifo, trace, processor.getSampleRate()));
}

void SpectrumCrossoverDisplay::updateGainReadouts (bool& changed)
{
    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        // Negated so that a positive shown value is a reduction and a negative one is a lift.
        const auto target = -processor.engine.bandGainChangeDb[b].load (std::memory_order_relaxed);
        const auto old = gainChangeShown[b];
        const auto shown = old + (target - old) * (target > old ? readoutRiseRate : readoutFallRate);

        if (std::abs (shown - old) > 0.01f)
            changed = true;

        gainChangeShown[b] = shown;

        // A label is rebuilt only when the value rounded to tenths changes, so a steady readout
        // costs no string work.
        const auto tenths = (int) std::nearbyint (shown * 10.0f);

        if (tenths == gainChangeTenths[b])
            continue;

        gainChangeTenths[b] = tenths;

        // Anything that rounds to zero reads 0.0 rather than -0.0 or +0.0 LIFT. Otherwise 3.04
        // reads -3.0 and -2.26 reads +2.3 LIFT.
        if (tenths == 0)
            gainChangeLabels[b] = "0.0";
        else if (shown < 0.0f)
            gainChangeLabels[b] = "+" + juce::String (-shown, 1) + " LIFT";
        else
            gainChangeLabels[b] = juce::String (-shown, 1);
    }
}

bool SpectrumCrossoverDisplay::followParameters()
{
    // Crossovers come first, then the thresholds, solos, mutes and on switches of every band, in a
    // fixed order that matches lastParameterValues slot for slot.
    std::array<float, numCrossovers + 4 * numBands> values {};
    size_t k = 0;

    for (auto* v : crossoverValues)
        values[k++] = readRaw (v);

    for (const auto* group : { &thresholdValues, &soloValues, &muteValues, &onValues })
        for (auto* v : *group)
            values[k++] = readRaw (v);

    bool changed = false;

    // lastParameterValues starts at zeros, so the first call reports a change when any value is
    // non-zero.
    for (size_t i = 0; i < values.size(); ++i)
        changed = changed || std::abs (values[i] - lastParameterValues[i]) > 1.0e-6f;

    lastParameterValues = values;
    return changed;
}

void SpectrumCrossoverDisplay::updateFrame (float deltaMs)
{
    const auto d = std::max (deltaMs, 0.0f);
    // Ending a gesture can run listener code; the safe pointer shows whether the display survived
    // it.
    const SafeDisplay safe (this);

    // True once a waiting resize settles, so the backdrop can render at the new size.
    if (resizeSettle.advance (d))
        repaint();

    analyseFifo (processor.engine.preFifo, preTrace);
    analyseFifo (processor.engine.postFifo, postTrace);

    bool readoutsChanged = false;
    updateGainReadouts (readoutsChanged);

    if (accentFade < 1.0f)
        accentFade = std::min (1.0f, accentFade + d / accentFadeMs);

    // An entry box that has stopped editing ends its gesture and is hidden here.
    if (openEntryIndex >= 0)
    {
        auto& entry = *crossoverEntries[(size_t) openEntryIndex];

        if (! entry.isEditing())
        {
            entry.coalescer.endGesture();

            if (safe == nullptr)
                return;

            entry.setVisible (false);
            openEntryIndex = -1;
        }
    }

    if (editHighlight && currentBackground.isValid())
    {
        if (++editHighlightFrames >= editHighlightLength)
        {
            editHighlight = false;
            backgroundDirty = true;
            editHighlightFrames = 0;
        }
    }
    else
    {
        editHighlightFrames = 0;
    }

    // Once a wheel or arrow burst's gesture closes, the highlight ends at once and the backdrop
    // renders again.
    if (keyStepPending && ! wheelCoalescer.isGestureOpen())
    {
        keyStepPending = false;

        if (currentBackground.isValid())
        {
            editHighlight = false;
            editHighlightFrames = 0;
            backgroundDirty = true;
            repaint();
        }
    }

    if (followParameters())
        pacer.markChanged();

    if (std::abs (spectrumChange) > 0.05f)
        pacer.markChanged();

    spectrumChange *= spectrumChangeDecay;

    // A hover repaints when it moves to another target; a pointer resting over the display changes nothing on show.
    if (readoutsChanged || accentFade < 1.0f || editHighlight || backgroundDirty || dragTarget.kind != none)
        pacer.markChanged();

    if (pacer.advanceFrame())
        repaint();
}

// Every change that reaches the attachment lights the highlight; updateFrame ends it after
// editHighlightLength frames.
void SpectrumCrossoverDisplay::onCrossoverParameterChanged (float) { editHighlight = true; }

//==============================================================================
void SpectrumCrossoverDisplay::setAccentColour (juce::Colour colour, bool animate)
{
    // The same colour returns early only once a backdrop exists, so the first call still renders.
    if (colour == accentColour && currentBackground.isValid())
        return;

    accentColour = colour;

    // With no size yet, only the colour is kept, and the next paint renders with it.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    if (animate && currentBackground.isValid())
    {
        // The old backdrop becomes the one faded from. The image swapped into currentBackground is
        // reused by the next render when its size and format match.
        std::swap (currentBackground, previousBackground);
        accentFade = 0.0f;
    }
    else
    {
        accentFade = 1.0f;
    }

    backgroundDirty = true;
    repaint();
}

void SpectrumCrossoverDisplay::setIntroProgress (float progress)
{
    // Changes under 0.002 are stored but do not wake the pacer.
    const auto p = std::clamp (progress, 0.0f, 1.0f);

    if (std::abs (p - introProgress) > 0.002f)
        pacer.markChanged();

    introProgress = p;
}

void SpectrumCrossoverDisplay::refreshFillColours()
{
    // The top colour of the output fill is moved 28 % of the way towards the meter accent; the
    // bottom colour is fixed.
    postFillTop = ostryn4::glass::moveTowardsInHsb (juce::Colour (0xFF32475F), ostryn4::glass::meterAccent, 0.28f);
    postFillBottom = juce::Colour (0xFF141C28);
}

void SpectrumCrossoverDisplay::setPlotInsets (int left, int right, int bottom)
{
    plotLeft = left;
    plotRight = right;
    plotBottom = bottom;
    // The insets move the plot, so the grid and labels baked into the backdrop must render again.
    backgroundDirty = true;
    repaint();
}

void SpectrumCrossoverDisplay::invalidateBackground()
{
    if (! currentBackground.isValid())
        return;

    editHighlight = false;
    editHighlightFrames = 0;
    backgroundDirty = true;
    repaint();
}

void SpectrumCrossoverDisplay::resized()
{
    // The cross-fade's earlier backdrop has the old size, so it is dropped and the fade ends.
    previousBackground = {};
    accentFade = 1.0f;

    const SafeDisplay safe (this);
    // Cancelling may end gestures whose listeners remove this display.
    cancelInteraction();

    if (safe == nullptr)
        return;

    backgroundDirty = true;

    // A zero size frees the cached image.
    if (getWidth() <= 0 || getHeight() <= 0)
        currentBackground = {};

    // On screen the backdrop waits until the size settles: a render costs more than a step of a drag on the grip.
    resizeSettle.sizeChanged (currentBackground.isValid() && showingCheck.isShowing (*this));
}

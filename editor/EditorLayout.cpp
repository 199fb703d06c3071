#include "editor/EditorLayout.h"

namespace qfnui
{
namespace
{
using Box = juce::Rectangle<int>;

Box centredIn (Box slice, int w, int h)
{
    return { slice.getX() + (slice.getWidth() - w) / 2, slice.getY() + (slice.getHeight() - h) / 2, w, h };
}

// The update chip keeps its own size at every scale; it sits just left of the preset box, centred in the header.
constexpr int chipWidth = 118, chipHeight = 24;

// The floating bar's margin for its shadow, in pixels at every scale.
constexpr int floatingBarShadowMargin = 26;
} // namespace

float editorScale (int width, int height)
{
    const auto m = juce::jmin ((float) height / 800.0f, (float) width / 1120.0f);
    return m < 0.72f ? 0.72f : juce::jmin (1.35f, m);
}

int scaledLength (float s, int designLength) { return juce::roundToInt (s * (float) designLength); }

EditorLayout computeEditorLayout (int w, int h)
{
    EditorLayout l;
    const auto s = l.scale = editorScale (w, h);
    const auto R = [s] (int k) { return scaledLength (s, k); };

    // Header: buttons from the right; what is left at the left is the painted logo and title.
    const auto H = juce::jmin (R (46), h);
    l.header = { 0, 0, w, H };
    auto content = l.header.reduced (R (16), R (9));

    l.optionsButton = centredIn (content.removeFromRight (R (30)), R (30), R (24));
    content.removeFromRight (R (8));
    l.linkAllButton = content.removeFromRight (R (86));
    content.removeFromRight (R (10));
    l.redoButton = content.removeFromRight (R (62));
    content.removeFromRight (R (6));
    l.undoButton = content.removeFromRight (R (62));
    content.removeFromRight (R (14));
    l.copyButton = content.removeFromRight (R (60));
    content.removeFromRight (R (6));
    l.slotBButton = content.removeFromRight (R (38));
    content.removeFromRight (R (4));
    l.slotAButton = content.removeFromRight (R (38));
    content.removeFromRight (R (14));
    l.presetBox = content.removeFromRight (R (165));
    l.updateChip = { l.presetBox.getX() - R (12) - chipWidth, (H - chipHeight) / 2, chipWidth, chipHeight };

    l.knobScale = (float) R (100) / 100.0f;

    // Output row at the bottom.
    auto remaining = h - H;
    const auto O = juce::jmin (R (48), remaining);
    l.outputArea = { 0, h - O, w, O };
    remaining -= O;
    {
        auto row = l.outputArea.reduced (R (16), R (5));
        l.outputKnob = row.removeFromRight (R (180));
        row.removeFromRight (R (10));
        l.mixKnob = row.removeFromRight (R (180));
        l.lookaheadKnob = row.removeFromLeft (R (240));
        l.outputStage = row.reduced (R (26), 0);
    }

    // Harmonics row directly above it.
    const auto A = juce::jmin (R (134), remaining);
    l.harmonicsArea = { 0, l.outputArea.getY() - A, w, A };
    remaining -= A;
    {
        auto strip = l.harmonicsArea.reduced (R (16), R (7));
        strip.removeFromTop (R (19));
        l.harmInKnob = strip.removeFromLeft (R (146));
        strip.removeFromLeft (R (16));
        l.harmInModeSelector = centredIn (strip.removeFromLeft (R (172)), R (172), R (48));
        strip.removeFromLeft (R (14));
        l.harmOsSelector = centredIn (strip.removeFromLeft (R (128)), R (128), R (48));
        strip.removeFromLeft (R (14));
        l.harmCompButton = centredIn (strip.removeFromLeft (R (62)), R (62), R (28));
        l.harmOutKnob = strip.removeFromRight (R (146));
        l.harmonicsFlow = strip.reduced (R (26), 0);
    }

    // The spectrum display fills what is left, with the meters on its sides and the band bar over its lower part.
    const auto M = remaining;
    l.plotLeft = R (52);
    l.plotRight = R (52);
    l.plotBottom = R (152) + R (14);
    l.spectrum = { 0, H, w, M };

    const auto meterHeight = juce::jmax (0, M - R (36) - R (152));
    l.inputMeter = { R (8), H + R (8), R (36), meterHeight };
    l.outputMeter = { w - R (36) - R (8), H + R (8), R (36), meterHeight };

    l.bandBar = { R (14), H + M - R (8) - R (152), juce::jmax (0, w - 2 * R (14)), R (152) };
    l.floatingBar = l.bandBar.expanded (floatingBarShadowMargin);

    return l;
}

std::optional<BandBarLayout> computeBandBarLayout (juce::Rectangle<int> bandBar, int width, int height)
{
    if (bandBar.getWidth() <= 0 || bandBar.getHeight() <= 0)
        return std::nullopt;

    BandBarLayout l;
    const auto s = editorScale (width, height);
    const auto R = [s] (int k) { return scaledLength (s, k); };
    l.knobScale = (float) R (100) / 100.0f;

    auto inner = bandBar.reduced (R (20), R (7));
    const auto W = inner.getWidth();

    // Status strip: the text on the left, the ON / SOLO / MUTE chips in its right part.
    const auto S = juce::jmin (inner.getHeight(), R (22));
    const auto strip = inner.removeFromTop (S);
    l.status = { strip.getX(), strip.getY(), juce::jmax (0, W - R (205)), S };

    auto chips = strip.withLeft (strip.getRight() - juce::jmin (W, R (205)))
                     .withY (strip.getY() + R (1))
                     .withHeight (juce::jmax (0, S - 2 * R (1)));
    l.muteButton = chips.removeFromRight (R (58));
    chips.removeFromRight (R (6));
    l.soloButton = chips.removeFromRight (R (58));
    chips.removeFromRight (R (6));
    l.onButton = chips.removeFromRight (R (50));

    inner.removeFromTop (juce::jmin (inner.getHeight(), R (2)));
    const auto y0 = inner.getY();
    const auto controlsHeight = inner.getHeight();

    // The two selectors share a column at the right end.
    const auto C = juce::jmin (W, R (150));
    const auto columnX = inner.getRight() - C;
    const auto half = C / 2;
    const auto selectorY = y0 + R (2);
    const auto selectorHeight = juce::jmax (0, controlsHeight - 2 * R (2));
    l.detectSelector = { columnX + R (5), selectorY, juce::jmax (0, half - 2 * R (5)), selectorHeight };
    l.modeSelector = { columnX + half + R (5), selectorY, juce::jmax (0, C - half - 2 * R (5)), selectorHeight };

    // Eight knobs, never wider than the design's 116, centred in what the column leaves.
    const auto K = W - C;
    const auto k = juce::jmin (K / 8, R (116));
    auto x = inner.getX() + (K - 8 * k) / 2;

    for (auto& knob : l.knobs)
    {
        knob = { x, y0, k, controlsHeight };
        x += k;
    }

    return l;
}
} // namespace qfnui

/*
 * Runs the meter's per-frame ballistics and draws it. tick() eases the shown peak and RMS toward
 * the targets and keeps the hold level. paint() lays out the caption, bars, marks and hold line
 * from those shown values, and levelOf maps every dB value over the fixed -60..+6 dB range.
 */
#include "ui/glass/FlatMeter.h"

#include "ui/UiText.h"

#include <cmath>

namespace ostryn4::glass
{
namespace
{
// A level that is not a finite number would stay in the ballistics for good; it reads as the floor every level
// starts at.
float finiteOrFloor (float db) noexcept { return std::isfinite (db) ? db : -100.0f; }
} // namespace

FlatMeter::FlatMeter (juce::String meterName)
    : name (std::move (meterName))
{
    if (name.isNotEmpty())
        ui::setTitleAndDescription (*this, name + " level meter", "Peak and RMS level in dB");
}

FlatMeter::~FlatMeter() = default;

void FlatMeter::setAccent (juce::Colour c)
{
    hasAccent = true;
    // The blend always starts from the fixed meterAccent, not the previous accent, so repeated
    // calls with the same colour give the same result.
    accent = moveTowardsInHsb (meterAccent, c, 0.25f);
    repaint();
}

void FlatMeter::tick()
{
    const auto peakDb = finiteOrFloor (targetPeakDb);
    const auto rmsDb = finiteOrFloor (targetRmsDb);
    // Levels rise fast and fall slowly. A peak jump from -100 to 0 dB shows -15 after one tick,
    // and a fall closes 24 % of the gap per tick; RMS uses 50 % and 14 %.
    shownPeakDb += (peakDb - shownPeakDb) * (peakDb > shownPeakDb ? 0.85f : 0.24f);
    shownRmsDb += (rmsDb - shownRmsDb) * (rmsDb > shownRmsDb ? 0.5f : 0.14f);

    // A new high restarts a 24-tick hold. After the hold, the line drops 0.7 dB per tick but never
    // goes below the shown peak.
    if (holdDb <= shownPeakDb)
    {
        holdDb = shownPeakDb;
        holdTicks = 24;
    }
    else if (holdTicks <= 0)
    {
        holdDb = juce::jmax (holdDb - 0.7f, shownPeakDb);
    }
    else
    {
        --holdTicks;
    }

    const auto moved = [] (float shown, float painted) { return std::abs (shown - painted) > 0.02f; };

    // The painted values start at 1e9, so the first tick always repaints.
    if (moved (shownPeakDb, paintedPeakDb) || moved (shownRmsDb, paintedRmsDb) || moved (holdDb, paintedHoldDb))
    {
        paintedPeakDb = shownPeakDb;
        paintedRmsDb = shownRmsDb;
        paintedHoldDb = holdDb;
        repaint();
    }
}

juce::String FlatMeter::getReadoutText (float holdDb)
{
    return holdDb <= -90.0f ? juce::String ("-inf") : juce::String (holdDb, 1);
}

float FlatMeter::levelOf (float db) const noexcept
{
    // Clamps to -60..+6 dB and maps linearly: -27 dB gives 0.5, and anything at or below -60 dB
    // gives 0.
    return (juce::jlimit (minDb, maxDb, db) - minDb) / (maxDb - minDb);
}

void FlatMeter::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // The caption takes up to 16 px and the readout up to 14 px; the bars get the height left
    // after 8 px of gaps.
    const auto th = juce::jmin (juce::jmax (H, 0.0f), 16.0f);
    const auto iw = juce::jmax (0.0f, W - 4.0f);
    g.setColour (textMuted);
    g.setFont (ui::makeUiFont (9.5f, true).withExtraKerningFactor (0.12f));
    g.drawText (name, juce::Rectangle<float> (2.0f, 0.0f, iw, th), juce::Justification::centred, true);

    const auto rh = juce::jmin (H - th, 14.0f);
    g.setColour (textDim);
    g.setFont (ui::makeUiFont (10.0f, false));
    g.drawText (getReadoutText (holdDb), juce::Rectangle<float> (2.0f, H - rh, iw, rh), juce::Justification::centred,
                true);

    const auto bt = th + 4.0f;
    const auto bh = juce::jmax (0.0f, H - th - rh - 8.0f);
    // Below about 2.6 px of inner width the peak bar would come out negative; it then takes no room.
    const auto pw = juce::jmax (0.0f, juce::jmin (iw, 0.58f * iw - 1.5f));
    // The gap between the bars is at most 3 px and the RMS bar takes the rest. At 40 px of inner
    // width, the peak bar is 21.7 px and the RMS bar 15.3 px.
    const auto gp = juce::jmin (iw - pw, 3.0f);
    const auto rx = pw + 2.0f + gp;
    const auto rw = iw - pw - gp;

    paintBar (g, { 2.0f, bt, pw, bh }, shownPeakDb, true);
    paintBar (g, { rx, bt, rw, bh }, shownRmsDb, false);

    if (hasAccent)
    {
        g.setColour (surfaceLow);

        // The marks use the same scale as the bars and appear only once an accent has been set.
        for (const auto markDb : { -12.0f, -24.0f, -48.0f })
            g.fillRect (juce::Rectangle<float> (2.0f, bt + bh - levelOf (markDb) * bh - 0.5f, iw, 1.0f));

        g.setColour (outline.withAlpha ((juce::uint8) 178));
        g.drawRoundedRectangle (0.5f, bt - 1.0f, iw + 3.0f, bh + 2.0f, 3.5f, 1.0f);
    }

    const auto yh = bt + bh - levelOf (holdDb) * bh;
    g.setColour (meterText.withAlpha ((juce::uint8) 242));
    g.drawLine (2.0f, yh, rx + rw, yh, 1.6f);
}

void FlatMeter::paintBar (juce::Graphics& g, juce::Rectangle<float> bar, float db, bool isPeak) const
{
    if (bar.getWidth() <= 0.0f || bar.getHeight() <= 0.0f)
        return;

    g.setColour (well);
    g.fillRoundedRectangle (bar, 2.5f);

    const auto yf = bar.getBottom() - levelOf (db) * bar.getHeight();
    const auto fh = juce::jmax (0.0f, bar.getBottom() - yf);

    if (fh <= 1.0f)
        return;

    const auto midX = bar.getCentreX();
    g.setGradientFill (juce::ColourGradient (accent.withAlpha (isPeak ? 1.0f : 0.55f), midX, bar.getY(),
                                             meterCool.withAlpha ((juce::uint8) (isPeak ? 255 : 166)), midX,
                                             bar.getBottom(), false));
    g.fillRoundedRectangle (bar.getX() + 1.0f, yf, juce::jmax (0.0f, bar.getWidth() - 2.0f), fh, 2.0f);
}
} // namespace ostryn4::glass

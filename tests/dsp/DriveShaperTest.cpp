/*
 * Checks that applyDriveShaper maps x to tanh(k x) / tanh(k), blended with the input by the wet
 * share. It also checks that applyDriveShaperGlide, fed per-frame curves from driveCurvesAt,
 * shapes each frame with its own drive. In version 2 drives below 0.1 are only partly wet.
 */
#include <gtest/gtest.h>

#include "dsp/DriveShaper.h"

#include <cmath>
#include <vector>

TEST (DriveShaper, KeepsFullScaleAndBlendsByTheWetShare)
{
    const std::vector<float> in { -1.0f, -0.3f, 0.0f, 0.1f, 0.5f, 1.0f };

    const auto shape = [&] (float drive, float wetShare)
    {
        // k runs from 1 at drive 0 to 6 at drive 1. Passing tanh(k) as the divisor keeps x = ±1 at
        // exactly ±1.
        const auto k = 5.0f * drive + 1.0f;
        auto x = in;
        applyDriveShaper (x.data(), (int) x.size(), k, std::tanh (k), wetShare);
        return x;
    };

    for (const auto drive : { 0.0f, 0.05f, 0.5f, 1.0f })
    {
        const auto full = shape (drive, 1.0f);
        const auto half = shape (drive, 0.5f);
        const auto none = shape (drive, 0.0f);

        EXPECT_FLOAT_EQ (full.front(), -1.0f) << drive;
        EXPECT_FLOAT_EQ (full.back(), 1.0f) << drive;
        // At drive 0 this is tanh(0.5) / tanh(1) ≈ 0.462 / 0.762 ≈ 0.607, above 0.5.
        EXPECT_GT (full[4], 0.5f) << drive << ": the curve lifts the middle of the range";
        EXPECT_EQ (none, in) << drive;

        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_NEAR (half[i], 0.5f * (in[i] + full[i]), 1.0e-6f) << drive << ", x " << in[i];
    }
}

TEST (DriveShaper, AMovingDriveShapesEachFrameByTheCurveOfItsOwnDrive)
{
    // Single samples with a drive each (a run that ends inside a register), and the oversampler's frames of four
    // signals that share one drive; in version 2 the lowest drives are partly wet, in version 1 every drive is fully
    // wet, as the curve of a steady drive is.
    const std::vector<float> in { -1.0f, -0.6f, -0.25f, 0.0f, 0.1f, 0.3f, 0.55f, 0.8f, 1.0f, -0.4f, 0.45f, -0.05f };
    const std::vector<float> drives { 0.0f, 0.02f, 0.05f, 0.1f, 0.3f, 0.5f, 0.7f, 1.0f, 0.0f, 0.06f, 0.9f, 0.25f };

    for (const auto dspVersion : { 2, 1 })
    {
        std::vector<float> k (drives.size()), tk (drives.size()), wetShare (drives.size());
        driveCurvesAt (drives.data(), (int) drives.size(), dspVersion, { k.data(), tk.data(), wetShare.data() });

        for (const auto samplesPerFrame : { 1, 4 })
        {
            auto x = in;
            const auto count = samplesPerFrame == 1 ? in.size() - 1 : in.size();
            applyDriveShaperGlide (x.data(), (int) count / samplesPerFrame, samplesPerFrame,
                                   { k.data(), tk.data(), wetShare.data() });
            EXPECT_EQ (x.back() == in.back(), count < in.size()) << "only the run changes";

            for (size_t i = 0; i < count; ++i)
            {
                // Every sample of a frame shares one drive, so sample 5 of a four-sample frame run
                // takes drives[1].
                const auto drive = (double) drives[i / (size_t) samplesPerFrame];
                const auto curveK = 5.0 * drive + 1.0;
                // In version 2, drive 0.05 gives wet 0.5 (halfway between input and curve), and
                // drive 0 leaves the input dry.
                const auto wet = dspVersion >= 2 ? std::min (drive / 0.1, 1.0) : 1.0;
                const auto expected = in[i] + (std::tanh (curveK * in[i]) / std::tanh (curveK) - in[i]) * wet;
                EXPECT_NEAR (x[i], expected, 1.0e-6)
                    << "version " << dspVersion << ", " << samplesPerFrame << " per frame, sample " << i;
            }
        }
    }
}

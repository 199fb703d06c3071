#include <gtest/gtest.h>

#include "dsp/DriveShaper.h"

#include <cmath>
#include <vector>

TEST (DriveShaper, KeepsFullScaleAndBlendsByTheWetShare)
{
    const std::vector<float> in { -1.0f, -0.3f, 0.0f, 0.1f, 0.5f, 1.0f };

    const auto shape = [&] (float drive, float wetShare)
    {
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
        EXPECT_GT (full[4], 0.5f) << drive << ": the curve lifts the middle of the range";
        EXPECT_EQ (none, in) << drive;

        for (size_t i = 0; i < in.size(); ++i)
            EXPECT_NEAR (half[i], 0.5f * (in[i] + full[i]), 1.0e-6f) << drive << ", x " << in[i];
    }
}

TEST (DriveShaper, GlideCrossFadesTheOutputsOfTwoCurvesByAWeightPerFrame)
{
    // Single samples with a weight each (a run that ends inside a register), and the oversampler's frames of four
    // signals that share one weight: at a weight of 0 the first curve, at 1 the last, between them the cross-fade.
    const auto first = driveCurveAt (0.02f, DspVersion::current); // half wet
    const auto last = driveCurveAt (0.7f, DspVersion::current);
    const auto curve = [] (const DriveCurve& c, float x)
    {
        const auto shaped = std::tanh (c.k * x) / std::tanh (c.k);
        return x + (shaped - x) * c.wetShare;
    };

    const std::vector<float> in { -1.0f, -0.6f, -0.25f, 0.0f, 0.1f, 0.3f, 0.55f, 0.8f, 1.0f, -0.4f, 0.45f, -0.05f };
    const std::vector<float> weights { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 0.0f, 1.0f, 0.3f, 0.6f, 0.95f };

    for (const auto samplesPerFrame : { 1, 4 })
    {
        auto x = in;
        const auto count = samplesPerFrame == 1 ? in.size() - 1 : in.size();
        applyDriveShaperGlide (x.data(), (int) count / samplesPerFrame, samplesPerFrame, first, last, weights.data());
        EXPECT_EQ (x.back() == in.back(), count < in.size()) << "only the run changes";

        for (size_t i = 0; i < count; ++i)
        {
            const auto w = weights[i / (size_t) samplesPerFrame];
            const auto expected = curve (first, in[i]) + (curve (last, in[i]) - curve (first, in[i])) * w;
            EXPECT_NEAR (x[i], expected, 1.0e-6f) << samplesPerFrame << " per frame, sample " << i;
        }
    }
}

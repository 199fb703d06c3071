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

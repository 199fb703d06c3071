#include <gtest/gtest.h>

#include "dsp/Lanes.h"

#include <bit>
#include <cstring>

namespace
{
// Distance in units in the last place between two floats of the same sign.
int ulpsApart (float a, float b)
{
    std::int32_t ia, ib;
    std::memcpy (&ia, &a, 4);
    std::memcpy (&ib, &b, 4);
    return (ia < 0) != (ib < 0) ? (a == b ? 0 : INT32_MAX) : std::abs (ia - ib);
}

struct Worst
{
    int ulps = 0;
    float at = 0.0f;

    void check (float got, double want, float x)
    {
        const auto u = ulpsApart (got, (float) want);
        if (u > ulps)
            *this = { u, x };
    }
};
} // namespace

// The drive's and the exciter's tanh and the compressor's exp and log against the library in double precision, over
// their working ranges and beyond, every 4093rd float of either sign.
TEST (Lanes, TranscendentalsAreExactToFloatPrecision)
{
    Worst tanh, exp, log;

    const auto limit = std::bit_cast<std::uint32_t> (20.0f);

    for (std::uint32_t bits = 0; bits < limit; bits += 4093)
    {
        for (const auto x : { std::bit_cast<float> (bits), -std::bit_cast<float> (bits) })
        {
            tanh.check (lanes::tanh (x), std::tanh ((double) x), x);

            if (x > -87.0f && x < 88.0f)
                exp.check (lanes::exp (x), std::exp ((double) x), x);

            // log away from 1, where its own result is near 0 and only an absolute error means something.
            const auto y = std::abs (x) * 1.0e3f;
            if (y > 1.0e-6f && std::abs (y - 1.0f) > 0.01f)
                log.check (lanes::log (y), std::log ((double) y), y);
        }
    }

    EXPECT_LE (tanh.ulps, 2) << "tanh at " << tanh.at;
    EXPECT_LE (exp.ulps, 2) << "exp at " << exp.at;
    EXPECT_LE (log.ulps, 2) << "log at " << log.at;

    auto worstNearOne = 0.0;
    for (auto y = 0.99f; y < 1.01f; y += 1.0e-6f)
        worstNearOne = std::max (worstNearOne, std::abs (lanes::log (y) - std::log ((double) y)));
    EXPECT_LT (worstNearOne, 2.0e-8);
}

TEST (Lanes, TanhKeepsSignsLimitsAndNaN)
{
    EXPECT_EQ (lanes::tanh (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (lanes::tanh (-0.0f)));
    EXPECT_EQ (lanes::tanh (1.0e-30f), 1.0e-30f);
    EXPECT_EQ (lanes::tanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (lanes::tanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ (lanes::tanh (50.0f), 1.0f);
    EXPECT_TRUE (std::isnan (lanes::tanh (std::numeric_limits<float>::quiet_NaN())));

    // Each lane on its own.
    const auto v = lanes::tanh (lanes::make (-2.0f, 0.25f, 9.5f, -1.0e-3f));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (v.get (i), lanes::tanh (std::array { -2.0f, 0.25f, 9.5f, -1.0e-3f }[i])) << i;
}

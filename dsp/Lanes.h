#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

/** Four floats side by side in one register. The kernels use the framework's register type; the few operations it
    leaves out (division, square root, lane moves, a 4x4 transpose, exponent and mantissa access) are here, on SSE2
    with the register's own intrinsics and elsewhere one lane at a time.
*/
using Lanes = juce::dsp::SIMDRegister<float>;
static_assert (Lanes::size() == 4, "the kernels are laid out for four lanes");

/** Floats in one register, as a count of samples. */
inline constexpr int numLanes = (int) Lanes::size();

namespace lanes
{
using Mask = Lanes::vMaskType;
using Ops = Lanes::NativeOps;

inline Lanes fromMask (Mask m) noexcept { return Lanes::fromNative (std::bit_cast<Lanes::vSIMDType> (m.value)); }

/** a where the mask is set, else b; exact, also for signed zeros and NaNs. */
inline Lanes select (Mask m, Lanes a, Lanes b) noexcept
{
    const auto bits = fromMask (m).value;
    return Lanes::fromNative (Ops::bit_or (Ops::bit_and (bits, a.value), Ops::bit_notand (bits, b.value)));
}

inline Lanes load (const float* fourFloats) noexcept { return Lanes::fromRawArray (fourFloats); }

inline Lanes make (float a, float b, float c, float d) noexcept
{
    alignas (16) const float v[4] { a, b, c, d };
    return Lanes::fromRawArray (v);
}

/** The first count (1 to numLanes) floats at p; missing lanes read 0. */
inline Lanes loadSome (const float* p, int count) noexcept;

/** The first count (1 to numLanes) lanes to p. */
inline void storeSome (float* p, int count, Lanes x) noexcept;

#if JUCE_USE_SSE_INTRINSICS
inline Lanes loadSome (const float* p, int count) noexcept
{
    if (count >= numLanes)
        return _mm_loadu_ps (p);

    return make (p[0], count > 1 ? p[1] : 0.0f, count > 2 ? p[2] : 0.0f, 0.0f);
}

inline void storeSome (float* p, int count, Lanes x) noexcept
{
    if (count >= numLanes)
        return _mm_storeu_ps (p, x.value);

    alignas (16) float v[numLanes];
    x.copyToRawArray (v);
    std::copy (v, v + count, p);
}

inline Lanes divide (Lanes a, Lanes b) noexcept { return _mm_div_ps (a.value, b.value); }
inline Lanes sqrt (Lanes a) noexcept { return _mm_sqrt_ps (a.value); }
inline bool any (Mask m) noexcept { return _mm_movemask_ps (fromMask (m).value) != 0; }

/** {a0, a1, b0, b1} and {a2, a3, b2, b3}. */
inline Lanes lowHalves (Lanes a, Lanes b) noexcept { return _mm_movelh_ps (a.value, b.value); }
inline Lanes highHalves (Lanes a, Lanes b) noexcept { return _mm_movehl_ps (b.value, a.value); }

/** Rows become columns. */
inline void transpose (Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept
{
    _MM_TRANSPOSE4_PS (a.value, b.value, c.value, d.value);
}

/** The nearest integer of each lane (the value must fit an int), and 2 to the power of an integral lane value. */
inline Lanes roundToInteger (Lanes a) noexcept { return _mm_cvtepi32_ps (_mm_cvtps_epi32 (a.value)); }
inline Lanes powerOfTwo (Lanes integral) noexcept
{
    const auto e = _mm_add_epi32 (_mm_cvtps_epi32 (integral.value), _mm_set1_epi32 (127));
    return _mm_castsi128_ps (_mm_slli_epi32 (e, 23));
}

/** A positive normal x as m * 2^e with m in [1, 2): returns e, sets m. */
inline Lanes exponentAndMantissa (Lanes x, Lanes& m) noexcept
{
    const auto bits = _mm_castps_si128 (x.value);
    m = _mm_castsi128_ps (
        _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f800000)));
    return _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127)));
}
#else
inline Lanes loadSome (const float* p, int count) noexcept
{
    return make (p[0], count > 1 ? p[1] : 0.0f, count > 2 ? p[2] : 0.0f, count > 3 ? p[3] : 0.0f);
}

inline void storeSome (float* p, int count, Lanes x) noexcept
{
    for (int i = 0; i < count; ++i)
        p[i] = x.get ((size_t) i);
}

template <typename Fn> inline Lanes eachLane (Lanes a, Fn&& fn) noexcept
{
    for (size_t i = 0; i < Lanes::size(); ++i)
        a.set (i, fn (a.get (i), i));
    return a;
}
inline Lanes divide (Lanes a, Lanes b) noexcept
{
    return eachLane (a, [&] (float x, size_t i) { return x / b.get (i); });
}
inline Lanes sqrt (Lanes a) noexcept
{
    return eachLane (a, [] (float x, size_t) { return std::sqrt (x); });
}
inline bool any (Mask m) noexcept { return m.get (0) | m.get (1) | m.get (2) | m.get (3); }
inline Lanes lowHalves (Lanes a, Lanes b) noexcept { return make (a.get (0), a.get (1), b.get (0), b.get (1)); }
inline Lanes highHalves (Lanes a, Lanes b) noexcept { return make (a.get (2), a.get (3), b.get (2), b.get (3)); }
inline void transpose (Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept
{
    Lanes* rows[4] { &a, &b, &c, &d };
    float m[4][4];
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            m[r][c] = rows[r]->get (c);
    for (size_t r = 0; r < 4; ++r)
        *rows[r] = make (m[0][r], m[1][r], m[2][r], m[3][r]);
}
inline Lanes roundToInteger (Lanes a) noexcept
{
    return eachLane (a, [] (float x, size_t) { return std::nearbyint (x); });
}
inline Lanes powerOfTwo (Lanes integral) noexcept
{
    return eachLane (integral, [] (float x, size_t) { return std::ldexp (1.0f, (int) x); });
}
inline Lanes exponentAndMantissa (Lanes x, Lanes& m) noexcept
{
    m = eachLane (x,
                  [] (float v, size_t)
                  {
        int e;
        return 2.0f * std::frexp (v, &e);
    });
    return eachLane (x,
                     [] (float v, size_t)
                     {
        int e;
        std::frexp (v, &e);
        return (float) (e - 1);
    });
}
#endif

/** Set in lanes 0 and 1. */
inline Mask lowHalf() noexcept
{
    alignas (16) const uint32_t bits[4] { 0xffffffffu, 0xffffffffu, 0u, 0u };
    return Mask::fromRawArray (bits);
}

inline Lanes lowHalfTwice (Lanes a) noexcept { return lowHalves (a, a); }
inline Lanes highHalfTwice (Lanes a) noexcept { return highHalves (a, a); }

inline Lanes abs (Lanes a) noexcept { return a & Mask::expand (0x7fffffffu); }

/** -a, exactly: the sign bit flipped. */
inline Lanes negate (Lanes a) noexcept { return a ^ Mask::expand (0x80000000u); }

/** A non-negative a with the sign bit of s. */
inline Lanes withSignOf (Lanes a, Lanes s) noexcept
{
    return Lanes::fromNative (Ops::bit_or (a.value, (s & Mask::expand (0x80000000u)).value));
}

/** Zero where |x| is at most 1e-8 (and where x is NaN), as the framework's filters snap their state. */
inline Lanes snapToZero (Lanes x) noexcept
{
    return x & (Lanes::lessThan (x, Lanes (-1.0e-8f)) | Lanes::greaterThan (x, Lanes (1.0e-8f)));
}

/** e^r - 1 for |r| <= ln (2) / 2: the Taylor series to r^8, whose remainder stays below 1e-9 of the result. */
inline Lanes expm1Reduced (Lanes r) noexcept
{
    auto p = Lanes (1.0f / 40320.0f);
    p = p * r + Lanes (1.0f / 5040.0f);
    p = p * r + Lanes (1.0f / 720.0f);
    p = p * r + Lanes (1.0f / 120.0f);
    p = p * r + Lanes (1.0f / 24.0f);
    p = p * r + Lanes (1.0f / 6.0f);
    p = p * r + Lanes (0.5f);
    return p * r * r + r;
}

/** x = n ln (2) + r with n integral and |r| <= ln (2) / 2; the split constant keeps n ln (2) exact. */
inline Lanes reduceByLn2 (Lanes x, Lanes& r) noexcept
{
    const auto n = roundToInteger (x * Lanes (1.44269504f));
    r = x - n * Lanes (0.693359375f) - n * Lanes (-2.12194440e-4f);
    return n;
}

/** e^x within 2 ulp; x is clamped to [-87, 88], which keeps the result a normal float. */
inline Lanes exp (Lanes x) noexcept
{
    x = Lanes::min (Lanes::max (x, Lanes (-87.0f)), Lanes (88.0f));
    Lanes r;
    const auto n = reduceByLn2 (x, r);
    return (expm1Reduced (r) + Lanes (1.0f)) * powerOfTwo (n);
}

/** The natural logarithm within 2 ulp, for positive normal x. */
inline Lanes log (Lanes x) noexcept
{
    Lanes m;
    auto e = exponentAndMantissa (x, m);

    // m in [sqrt (1/2), sqrt (2)), so that f = m - 1 is small.
    const auto high = Lanes::greaterThan (m, Lanes (1.41421356f));
    m = select (high, m * Lanes (0.5f), m);
    e = e + (Lanes (1.0f) & high);

    // log (1 + f) = 2 atanh (s) with s = f / (2 + f): |s| <= 0.172, so the odd series to s^9 is exact to float.
    const auto f = m - Lanes (1.0f);
    const auto s = divide (f, f + Lanes (2.0f));
    const auto z = s * s;
    auto p = Lanes (1.0f / 9.0f);
    p = p * z + Lanes (1.0f / 7.0f);
    p = p * z + Lanes (1.0f / 5.0f);
    p = p * z + Lanes (1.0f / 3.0f);
    const auto log1pf = s * z * p * Lanes (2.0f) + s * Lanes (2.0f);
    return e * Lanes (0.693359375f) + (log1pf + e * Lanes (-2.12194440e-4f));
}

/** tanh within a few ulp, through e^(2|x|) - 1, which keeps small values exact; NaN stays NaN. */
inline Lanes tanh (Lanes x) noexcept
{
    const auto magnitude = abs (x);
    Lanes r;
    const auto n = reduceByLn2 (Lanes::min (magnitude, Lanes (9.0f)) * Lanes (2.0f), r);

    // e^y - 1 = 2^n (e^r - 1) + (2^n - 1), both parts exact up to one rounding.
    const auto scale = powerOfTwo (n);
    const auto u = expm1Reduced (r) * scale + (scale - Lanes (1.0f));
    const auto t = select (Lanes::lessThan (magnitude, Lanes (9.0f)), divide (u, u + Lanes (2.0f)), Lanes (1.0f));
    return select (Lanes::equal (x, x), withSignOf (t, x), x);
}

/** The same functions on one value, computed exactly as a lane is. */
inline float exp (float x) noexcept { return exp (Lanes (x)).get (0); }
inline float log (float x) noexcept { return log (Lanes (x)).get (0); }
inline float tanh (float x) noexcept { return tanh (Lanes (x)).get (0); }
} // namespace lanes

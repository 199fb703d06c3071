#pragma once

#include <array>

/** One band's settings in the per-block snapshot. */
struct BandSettings
{
    float thresh = -18.0f;
    float ratio = 4.0f;
    float knee = 0.0f;
    float attack = 10.0f;
    float release = 120.0f;
    float makeup = 0.0f;
    float range = 60.0f;
    bool upward = false;
    int detector = 1;
    float detHpfHz = 0.0f;
    bool on = true;
    bool solo = false;
    bool mute = false;
};

/** Every parameter value, read once per host block and handed to the engine. */
struct DspSettings
{
    float harmIn = 0.0f;
    int harmInMode = 0;
    int harmOs = 0;
    bool harmComp = true;
    bool lowLatency = false;
    float harmOut = 0.0f;
    float mix = 1.0f;
    float outputTrim = 0.0f;
    float lookaheadMs = 0.0f;
    std::array<float, 5> xover { 120.0f, 350.0f, 1000.0f, 3500.0f, 10000.0f };
    int dspVersion = 2;
    std::array<BandSettings, 6> bands {};
};

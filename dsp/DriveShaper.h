#pragma once

/** The audible drive's curve, in place: tanh (k x) / tanh (k), blended with the input by the wet share u (1 = fully
    shaped). It maps 1 to 1 and -1 to -1 at every drive; tk is tanh (k), computed once per chunk by the caller
    with lanes::tanh, the tanh used here.
*/
void applyDriveShaper (float* samples, int count, float k, float tk, float u) noexcept;

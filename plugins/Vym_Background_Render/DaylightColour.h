// Daylight spectra for the sky: the CIE daylight components and the CIE 1931 standard observer,
// sampled at 380, 390, ..., 720 nm.
#pragma once

#include <array>

#include "d3dx/d3dx8math.h"

constexpr int kSpectrumSamples = 35;
constexpr float kSpectrumFirstWavelength = 380.0f;
constexpr float kSpectrumStep = 10.0f;

using SkySpectrum = std::array<float, kSpectrumSamples>;

// Samples the daylight components once; ChromaticityToSpectrum calls it itself.
void InitDaylightBasis();

// The daylight spectrum of chromaticity (x, y): S0 + M1 S1 + M2 S2.
SkySpectrum ChromaticityToSpectrum(float x, float y);

// CIE XYZ of a spectrum: its samples weighted by the colour-matching functions and summed.
D3DXVECTOR3 SpectrumToXYZ(const SkySpectrum& spectrum);

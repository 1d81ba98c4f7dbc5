// The least an analysis of a song can cost: its audio decoded as ferrow decodes it for the tempo,
// and one pass of the short-time Fourier transform over it.
#pragma once

#include <filesystem>

namespace ferrow::floor_benchmark
{

// Decodes `audio` to mono (dsp::decode_mono) and takes every power spectrum of it with the
// default frame and hop (dsp::for_each_power_spectrum). Throws what decoding throws.
void decode_and_stft(const std::filesystem::path& audio);

} // namespace ferrow::floor_benchmark

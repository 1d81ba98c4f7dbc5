#pragma once

#include "dsp/frame_matrix.hpp"
#include "dsp/stft.hpp"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// Deviation of the recording's tuning from A440, in fractions of a semitone (−0.5 .. 0.49, steps of
// 0.01). Spectral peaks between 150 and 4000 Hz that exceed a tenth of their frame's largest value
// are located by parabolic interpolation; the stronger half of them vote in a histogram of their
// distance to the nearest equal-tempered semitone. 0 without peaks. `power` is an STFT power
// spectrogram (frames × n_fft / 2 + 1).
double estimate_tuning(const FrameMatrix& power, double sample_rate);

// Chroma from the STFT power: 12 pitch classes starting at C. Every FFT bin spreads onto the pitch
// classes by a Gaussian of its distance in semitones (at least one semitone wide), each bin's
// weights normalised to unit length and then weighted by a Gaussian over octaves centred on
// octave 5 (about 880 Hz) with a width of two octaves. The tuning is estimated when not given.
// Every frame is divided by its largest value (silent frames stay zero). Result: frames × 12.
FrameMatrix chroma_stft(std::span<const float> samples, double sample_rate, const StftConfig& config = {},
                        std::optional<double> tuning = std::nullopt);

// One row of 12 pitch-class weights per FFT bin.
using ChromaBank = std::vector<std::array<float, 12>>;

// chroma_stft at a known tuning of a signal handed over block by block: the same frames with the
// same values, each worked out as soon as the samples it reads are in, so that a long signal is
// never held whole (only its 12 values per frame are).
class ChromaStream
{
public:
    ChromaStream(double sample_rate, const StftConfig& config, double tuning);
    ChromaStream(const ChromaStream&) = delete;
    ChromaStream& operator=(const ChromaStream&) = delete;

    void push(std::span<const float> block);
    // The chroma of all the samples pushed; nothing may be pushed after it.
    FrameMatrix finish();

private:
    ChromaBank bank_;
    FrameMatrix chroma_;
    PowerSpectrumStream spectra_;
};

} // namespace ferrow::dsp

#pragma once

#include "dsp/frame_matrix.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// Short-time Fourier transform conventions shared by every spectral operation here:
// - frame i is centred on sample i × hop: it covers samples [i × hop − n_fft / 2, i × hop + n_fft / 2);
// - samples outside the signal are reflected about its ends without repeating the edge sample
//   (x[−1] = x[1], x[N] = x[N − 2]); a one-sample signal repeats itself;
// - a signal of N > 0 samples has 1 + N / hop frames (integer division); an empty signal has none;
// - with a lead-in of L frames, the signal reads as preceded by silence instead of mirrored at its
//   start, and L more frames come first, centred before it: frame i is centred on (i − L) × hop.
//   A hit at sample 0 then rises out of silence, as it does when the file plays;
// - each frame is multiplied by a periodic Hann window of length n_fft before an unscaled FFT;
// - bin k of n_fft / 2 + 1 has the frequency k × sample rate / n_fft.
struct StftConfig
{
    std::size_t n_fft = 2048;
    std::size_t hop = 512;
    std::size_t lead_in = 0;
};

// Centred frames of a signal at a hop, without lead-in.
std::size_t stft_frame_count(std::size_t sample_count, std::size_t hop);

// Frames of the STFT, lead-in included.
std::size_t stft_frame_count(std::size_t sample_count, const StftConfig& config);

// Periodic Hann window: w[n] = 0.5 − 0.5 cos(2πn / length).
std::vector<float> hann_window(std::size_t length);

std::vector<double> fft_frequencies(double sample_rate, std::size_t n_fft);

// Calls visit(frame index, power spectrum |X|²) for every frame in order; the span is only valid
// during the call. Spectral operations build on this so that no full spectrogram is kept.
void for_each_power_spectrum(std::span<const float> samples, const StftConfig& config,
                             const std::function<void(std::size_t, std::span<const float>)>& visit);

// The first sample frame `frame` reads, before any reflection (negative before the signal).
std::ptrdiff_t stft_frame_start(std::size_t frame, const StftConfig& config);

// Frame `frame` of a signal of `length` samples, multiplied by `window`, into `out` (n_fft values).
// `held` are the samples [held_from, held_from + held.size()) of the signal and must include every
// sample the frame reads, its reflections included.
void load_stft_frame(std::span<const float> held, std::size_t held_from, std::size_t length,
                     std::size_t frame, const StftConfig& config, std::span<const float> window,
                     std::span<float> out);

class RealFft;

// for_each_power_spectrum of a signal handed over block by block: the same frames with the same
// values in the same order, each visited as soon as it is final, while only the samples that frames
// still to come can read are held.
class PowerSpectrumStream
{
public:
    using Visit = std::function<void(std::size_t, std::span<const float>)>;

    PowerSpectrumStream(const StftConfig& config, Visit visit);
    PowerSpectrumStream(const PowerSpectrumStream&) = delete;
    PowerSpectrumStream& operator=(const PowerSpectrumStream&) = delete;
    ~PowerSpectrumStream();

    void push(std::span<const float> block);
    // Visits the frames left once the whole signal is in.
    void finish();
    // Visits every frame of a whole signal in memory (nothing may have been pushed).
    void finish_with(std::span<const float> samples);

private:
    void emit(std::size_t frame, std::size_t length);
    void transform(std::size_t frame);

    StftConfig config_;
    Visit visit_;
    std::vector<float> window_;
    std::unique_ptr<RealFft> fft_;
    std::vector<float> power_;
    std::vector<float> held_;
    std::size_t held_from_ = 0; // index of held_[0] in the signal
    std::size_t received_ = 0;
    std::size_t next_frame_ = 0;
};

// |X| and |X|² per frame: frames × (n_fft / 2 + 1).
FrameMatrix stft_magnitude(std::span<const float> samples, const StftConfig& config);
FrameMatrix stft_power(std::span<const float> samples, const StftConfig& config);

} // namespace ferrow::dsp

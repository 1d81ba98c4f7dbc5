// Where a file's sound starts, read from the whole signal or block by block as it is decoded.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::bpm_detection
{

inline constexpr std::size_t sound_start_frame = 2048;
inline constexpr std::size_t sound_start_hop = 512;

// Time of the first RMS frame (2048 samples, hop 512, centred) reaching 1 % of the loudest frame;
// none when there are no frames or the loudest is silent. The leading silence of a tempo analysis
// is this time, or 0.0 when there is none.
std::optional<double> detect_sound_start(std::span<const float> samples, int sample_rate);

// detect_sound_start of a signal handed over in blocks of any size: the same time, while holding
// only the samples of the frames still open and one value per frame.
class SoundStartScan
{
public:
    void push(std::span<const float> block);
    // The sound start once the whole signal is in, at `sample_rate`.
    std::optional<double> finish(int sample_rate);

private:
    // Measures the frames whose window lies within the samples received; at the end all of them.
    void measure(bool at_end);

    std::vector<float> pending_;    // from the start of the first open frame's window on
    std::size_t pending_start_ = 0; // index of pending_[0] in the signal, a multiple of the hop
    std::size_t received_ = 0;
    std::vector<float> rms_;
};

// detect_sound_start of the file decoded at its own rate (as dsp::decode_mono), streamed so that
// the file is never held whole. Decoding errors propagate.
std::optional<double> scan_sound_start(const std::filesystem::path& path);

} // namespace ferrow::bpm_detection

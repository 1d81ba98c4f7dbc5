// Where the pitch content changes: chords change at bar lines far more often than inside a bar, and a
// bass line most often moves to a new note on beat 1.
#pragma once

#include "dsp/chroma.hpp"
#include "dsp/frame_matrix.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::downbeat
{

// One value per beat of `beat_times` (seconds of the signal): how much the pitch classes heard from
// that beat to the next differ from those of the beat before, 1 − the cosine similarity of their
// mean chroma (12 classes of the signal decimated to about 11 kHz, frames of 1024 samples every 512
// there, tuning taken as A440), 0..1. The first
// beat, and a beat whose span or the span before holds no chroma frame or only silence, reads 0.
// The last beat's span ends one beat period after it.
std::vector<double> pitch_change_at_beats(std::span<const float> samples, int sample_rate,
                                          std::span<const double> beat_times);

// The signal as pitch_change_at_beats reads it, built block by block so that a file streamed for
// another analysis serves this one too: every `factor`-th sample (about 11 kHz) after two moving
// averages of `factor` samples, whose nulls fall on the frequencies that would fold onto the kept
// band, and the cascade keeps what leaks past them at least 26 dB down. Its chroma is worked out as
// the samples come, so that only 12 values per frame are held, never the signal.
class PitchSignal
{
public:
    explicit PitchSignal(int sample_rate);
    void push(std::span<const float> samples);
    // Takes the chroma's last frames, so that the thread that streamed the file does that work, not
    // the one that waits for the beats; nothing may be pushed after it.
    void finish();
    // pitch_change_at_beats of all the samples pushed, once finished (std::logic_error before).
    std::vector<double> change_at_beats(std::span<const double> beat_times) const;

private:
    int sample_rate_;
    std::size_t factor_;
    std::vector<double> inputs_;
    std::vector<double> firsts_;
    double scale_;
    double first_sum_ = 0.0;
    double second_sum_ = 0.0;
    std::size_t index_ = 0;        // the slot of the next sample, 0 .. factor_ − 1
    std::vector<float> decimated_; // of the block being pushed
    std::unique_ptr<dsp::ChromaStream> stream_;
    std::optional<dsp::FrameMatrix> chroma_;
};

// pitch_change_at_beats of an audio file decoded at its own rate (as dsp::decode_mono), streamed
// through the decimation so that the file is never held at its own rate. Decoding errors propagate.
std::vector<double> pitch_change_of_file(const std::filesystem::path& path,
                                         std::span<const double> beat_times);

// The same from pitch-class profiles already summed per beat (12 values each, any scale): value i
// compares profile i with profile i − 1.
std::vector<double> profile_change(std::span<const std::array<double, 12>> profiles);

} // namespace ferrow::downbeat

// What each bar of a song sounds like, as vectors that can be compared: the timbre, harmony and
// loudness of the mix, which stems play and how loud, and what the MIDI parts play.
#pragma once

#include "dsp/frame_matrix.hpp"
#include "midi/midi_file.hpp"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace ferrow::sections
{

// One bar of the song, in seconds.
struct BarSpan
{
    double start = 0.0;
    double end = 0.0;
};

// A kind of description of every bar (one row per bar). Rows have a length of about 1 when
// something sounds, so that kinds of different sizes weigh alike.
struct FeatureBlock
{
    dsp::FrameMatrix rows;
    double weight = 1.0;
    std::string_view kind; // "timbre", "harmony", "level", "stems" or "midi"
};

struct BarFeatures
{
    std::size_t bars = 0;
    std::vector<FeatureBlock> blocks;
    std::vector<double> loudness_db;   // of the mix, per bar
    std::vector<double> stems_playing; // how many stems sound, per bar (0 without stems)
    std::vector<double> highest_pitch; // highest pitched MIDI note, per bar (0 without notes)
};

// Bars with each their start and end: the bar lines given, the last bar as long as the one before
// it (or reaching `duration` when it is the only one), all cut at `duration`. Bar lines at or past
// `duration` are dropped, and so is a last bar cut to less than three quarters of the one before
// (the song's tail, ringing on after its last bar).
std::vector<BarSpan> bars_of(std::span<const double> bar_times, double duration);

// Mean of the frames (centred every `hop` samples at `sample_rate`) whose centre lies in each bar;
// a bar holding no frame centre takes the frame nearest its middle.
dsp::FrameMatrix bar_means(const dsp::FrameMatrix& frames, std::span<const BarSpan> bars, double sample_rate,
                           std::size_t hop);

// An RMS in dB, with silence (1e-6 and under) at −120 dB.
double rms_decibels(double rms);

// Root mean square of the samples of each bar.
std::vector<double> bar_rms(std::span<const float> samples, std::span<const BarSpan> bars,
                            double sample_rate);

// bar_rms worked out while a signal streams past in blocks of any size: the same figures, without
// the signal ever held whole. The bars come in order, as bars_of gives them; the first sample added
// is the signal's sample `first_sample` (a piece of a signal counts as the signal from there on).
class StreamedBarRms
{
public:
    StreamedBarRms(std::span<const BarSpan> bars, double sample_rate, std::size_t first_sample = 0);

    // The signal's next samples.
    void add(std::span<const float> block);
    // Per bar, of the samples added so far; a bar past their end counts only those it holds.
    std::vector<double> rms() const;

private:
    struct SampleRange
    {
        std::size_t first = 0;
        std::size_t end = 0;
    };

    std::vector<SampleRange> ranges_;
    std::vector<double> squares_;
    std::size_t position_ = 0;
    std::size_t first_open_ = 0; // bars before it lie wholly behind `position_`
};

// One block for all stems: per stem whether it sounds (its RMS above a floor 30 dB under its loudest
// bar) and how loud it is above that floor.
void add_stem_features(BarFeatures& features, std::span<const std::vector<double>> stem_rms);

// One block per MIDI part: for pitched parts the pitch classes sounding (weighted by duration) and
// how many notes start; for drums where in the bar (sixteenths) kicks, snares and other hits fall.
void add_midi_features(BarFeatures& features, std::span<const midi::Instrument> parts,
                       std::span<const BarSpan> bars);

// Distance of two bars over all blocks, each weighed by its weight: 0 for equal bars, about 1.4
// for bars with nothing in common.
double bar_distance(const BarFeatures& features, std::size_t a, std::size_t b);

} // namespace ferrow::sections

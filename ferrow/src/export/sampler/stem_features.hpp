// What clip detection asks of one stem, worked out in one pass over its samples: running sums of the
// squared samples and per-frame features (12 MFCCs, 12 chroma bins and the onset strength, hop 512)
// with their running sums. A candidate's loudness, onset count and fingerprint then cost time in
// proportion to its frames, not its samples, so hundreds of candidates per stem stay cheap. A stem read
// from its file is never held whole: the stretches a candidate needs are read again when asked for.
#pragma once

#include "dsp/attack.hpp"
#include "export/sampler/clip_measures.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::sampler
{

class StemRereads;

class StemFeatures
{
public:
    static constexpr std::size_t hop = 512;

    // Keeps a view of `samples` (mono, at `sample_rate`): they must outlive this object. When the
    // frame analysis fails, the frame measures fall back to their neutral values (see below).
    StemFeatures(std::span<const float> samples, int sample_rate);
    // The stem file as the average of its channels at its own rate (decode_mono's samples), read
    // through once block by block while `workers` threads transform it (the same features with any
    // number). Throws std::runtime_error naming the file when it cannot be read.
    explicit StemFeatures(const std::filesystem::path& path, std::size_t workers = 1);
    StemFeatures(const StemFeatures&) = delete;
    StemFeatures& operator=(const StemFeatures&) = delete;
    ~StemFeatures();

    // About the most the features of a stem of this length and rate hold at once while read from its
    // file (the mel frames while they are analysed, the stretch read again), for deciding how many
    // stems to analyse side by side.
    static std::size_t held_bytes(std::size_t sample_count, int sample_rate);

    int sample_rate() const { return sample_rate_; }
    std::size_t sample_count() const { return sample_count_; }
    double duration() const;
    // The RMS of the whole stem.
    double level() const { return level_; }

    SampleRange slice(double start_seconds, double end_seconds) const;
    // Clamped to the stem. For a stem read from its file the view holds only until the next call that
    // reads samples (samples, rms, attack, fingerprint) and reading can throw std::runtime_error.
    std::span<const float> samples(SampleRange range) const;

    // For a stem read from its file: brings the range (at most its first 20 s) in at once, so that the
    // measures that follow inside it (a section's loops and fills, one hit's cut) do not each go back
    // to the file. Nothing for a stem in memory.
    void read_ahead(SampleRange range) const;

    double rms(SampleRange range) const;

    // dsp::attack_start on the stem, reading only the samples it looks at.
    std::optional<dsp::Attack> attack(double around_seconds, double reach_seconds) const;

    struct AttackQuery
    {
        double around_seconds = 0.0;
        double reach_seconds = 0.0;
    };
    // attack() of each query, in their order: the samples are read one query after another, the
    // searches run on the stem's threads.
    std::vector<std::optional<dsp::Attack>> attacks(std::span<const AttackQuery> queries) const;

    // Onsets picked (standard peak picking, not backtracked) on the stem's onset strength within the
    // frames centred in the range, the envelope scaled to 0..1 over those frames, as if the stretch
    // were analysed alone. 0 without frame analysis.
    std::size_t onset_count(SampleRange range) const;

    // 32 zeros for fewer than 32 samples. Otherwise the unit-length vector of the means of the 12
    // MFCCs, their standard deviations, the means of the 12 chroma bins and the mean and standard
    // deviation of the onset strength over the frames centred in the range (at least the nearest
    // one); without frame analysis the unit-length (RMS, peak). Comparable within one stem and
    // between stems of one sample rate.
    std::vector<float> fingerprint(SampleRange range) const;

    // Onset times in seconds, each moved back to the preceding minimum of the onset strength, at
    // least `min_gap_frames` frames apart. None without frame analysis.
    std::vector<double> backtracked_onsets(std::size_t min_gap_frames) const;

private:
    struct FrameRange
    {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    class Pass; // the one pass over the samples that fills the members below
    FrameRange frame_range(SampleRange range) const;
    void take(Pass& pass);

    std::span<const float> samples_; // the stem in memory, when it is not read from its file
    std::unique_ptr<StemRereads> rereads_;
    int sample_rate_ = 0;
    std::size_t workers_ = 1;
    std::size_t sample_count_ = 0;
    double level_ = 0.0;
    std::vector<double> block_squares_; // running sum of squares at every block boundary
    std::size_t frames_ = 0;            // 0 when the frame analysis failed
    std::vector<float> onset_envelope_;
    std::vector<double> frame_sums_; // (frames + 1) × values_per_frame running sums
};

} // namespace ferrow::sampler

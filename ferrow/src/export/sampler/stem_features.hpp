// What clip detection asks of one stem, worked out once per stem: running sums of the squared samples
// and per-frame features (12 MFCCs, 12 chroma bins and the onset strength, hop 512) with their running
// sums. A candidate's loudness, onset count and fingerprint then cost time in proportion to its frames,
// not its samples, so hundreds of candidates per stem stay cheap.
#pragma once

#include "export/sampler/clip_measures.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::sampler
{

class StemFeatures
{
public:
    static constexpr std::size_t hop = 512;

    // Keeps a view of `samples` (mono, at `sample_rate`): they must outlive this object. When the
    // frame analysis fails, the frame measures fall back to their neutral values (see below).
    StemFeatures(std::span<const float> samples, int sample_rate);

    int sample_rate() const { return sample_rate_; }
    std::size_t sample_count() const { return samples_.size(); }
    double duration() const;

    SampleRange slice(double start_seconds, double end_seconds) const;
    std::span<const float> samples(SampleRange range) const;

    double rms(SampleRange range) const;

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
    FrameRange frame_range(SampleRange range) const;
    void analyse_frames();

    std::span<const float> samples_;
    int sample_rate_ = 0;
    std::vector<double> block_squares_; // running sum of squares at every block boundary
    std::size_t frames_ = 0;            // 0 when the frame analysis failed
    std::vector<float> onset_envelope_;
    std::vector<double> frame_sums_; // (frames + 1) × values_per_frame running sums
};

} // namespace ferrow::sampler

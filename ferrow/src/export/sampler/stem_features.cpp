#include "export/sampler/stem_features.hpp"

#include "dsp/audio_stream.hpp"
#include "dsp/block_read_ahead.hpp"
#include "dsp/mel.hpp"
#include "dsp/onset.hpp"
#include "dsp/parallel_each.hpp"
#include "dsp/power_spectrum_rows.hpp"
#include "dsp/stft.hpp"
#include "export/sampler/stem_rereads.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <stdexcept>

namespace ferrow::sampler
{
namespace
{

constexpr std::size_t block = 256; // samples between stored running sums of squares
constexpr std::size_t coefficients = 12;
constexpr std::size_t pitch_classes = 12;
constexpr std::size_t min_fingerprint_samples = 32;

// Per frame: MFCCs, their squares, chroma, onset strength and its square.
constexpr std::size_t mfcc_at = 0;
// The offsets come out as 0, 12, 24, 36 and 37, with 38 values per frame. The writer in
// analyse_frames and the readers in fingerprint share them, so a new feature needs its own offset
// and a larger total.
constexpr std::size_t mfcc_squares_at = mfcc_at + coefficients;
constexpr std::size_t chroma_at = mfcc_squares_at + coefficients;
constexpr std::size_t onset_at = chroma_at + pitch_classes;
constexpr std::size_t onset_square_at = onset_at + 1;
constexpr std::size_t values_per_frame = onset_square_at + 1;

// One frame's cepstra from its dB mel bands and the band-major basis below.
void frame_cepstra(std::span<const float> frame, std::span<const double> basis, std::span<float> out)
{
    std::array<double, coefficients> sums{};
    for (std::size_t n = 0; n < frame.size(); ++n)
    {
        const auto value = static_cast<double>(frame[n]);
        for (std::size_t k = 0; k < coefficients; ++k)
        {
            sums[k] += basis[n * coefficients + k] * value;
        }
    }
    for (std::size_t k = 0; k < coefficients; ++k)
    {
        out[k] = static_cast<float>(sums[k]);
    }
}

// The orthonormal DCT-II of each dB mel frame, first `coefficients` terms (as dsp::mfcc computes it,
// here from the mel spectrogram the onset strength also uses, so the stem is transformed once).
std::vector<float> cepstra(const dsp::FrameMatrix& mel_db, std::size_t workers)
{
    const std::size_t bands = mel_db.bins;
    // Band-major basis: each band adds to all coefficients at once, twelve independent sums instead of
    // one long dependent chain per coefficient.
    std::vector<double> basis(bands * coefficients);
    for (std::size_t k = 0; k < coefficients; ++k)
    {
        const double scale = std::sqrt((k == 0 ? 1.0 : 2.0) / static_cast<double>(bands));
        for (std::size_t n = 0; n < bands; ++n)
        {
            basis[n * coefficients + k] =
                scale * std::cos(std::numbers::pi * static_cast<double>(k * (2 * n + 1)) /
                                 static_cast<double>(2 * bands));
        }
    }
    std::vector<float> out(mel_db.frames * coefficients);
    // Each frame is its own transform, so runs of frames go to different threads.
    constexpr std::size_t frames_per_run = 4096;
    const std::size_t runs = (mel_db.frames + frames_per_run - 1) / frames_per_run;
    dsp::parallel_each(runs, workers,
                       [&](std::size_t run)
                       {
                           const std::size_t end = std::min(mel_db.frames, (run + 1) * frames_per_run);
                           for (std::size_t t = run * frames_per_run; t < end; ++t)
                           {
                               frame_cepstra(mel_db.frame(t), basis,
                                             std::span<float>(out).subspan(t * coefficients, coefficients));
                           }
                       });
    return out;
}

// Short-time Fourier chroma with each FFT bin given wholly to its nearest equal-tempered pitch class
// (A = 440 Hz), over C1 to C8; each frame divided by its largest class, silent frames left at zero.
// Coarser than a spread filter bank but a small fraction of its cost, and fingerprints only compare
// clips of one export with each other.
class PitchClassMap
{
public:
    PitchClassMap(double sample_rate, std::size_t n_fft)
    {
        const double bin_hz = sample_rate / static_cast<double>(n_fft);
        // Bin 0 is never taken, since the logarithm of 0 Hz has no finite value. At 44100 Hz and
        // 2048 points a bin is 21.53 Hz wide, so the map starts at ceil(1.52) = 2 and its last bin
        // is floor(194.4) = 194. At low sample rates the end is capped by the number of bins in
        // the spectrum.
        first_bin_ = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(lowest_hz / bin_hz)));
        const std::size_t end_bin =
            std::min(n_fft / 2 + 1, static_cast<std::size_t>(std::floor(highest_hz / bin_hz)) + 1);
        for (std::size_t k = first_bin_; k < end_bin; ++k)
        {
            // MIDI note numbers: 69 is A4, 60 is C4, so note mod 12 counts from C.
            const double note = 69.0 + 12.0 * std::log2(static_cast<double>(k) * bin_hz / 440.0);
            // Bin 20 of the same setup lies at 430.7 Hz, which is note 68.63; it rounds to 69, and
            // 69 mod 12 = 9 is the class of A.
            const auto rounded = static_cast<long>(std::lround(note));
            classes_.push_back(static_cast<std::uint8_t>(((rounded % 12) + 12) % 12));
        }
    }

    void profile(std::span<const float> power, std::span<float> out) const
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (std::size_t k = 0; k < classes_.size() && first_bin_ + k < power.size(); ++k)
        {
            out[classes_[k]] += power[first_bin_ + k];
        }
        const float largest = *std::max_element(out.begin(), out.end());
        // Dividing by zero or infinity could put NaN into the profile. The running sums carry each
        // frame's values into all later ones, so a single NaN would spoil every range that ends
        // after it.
        if (largest > 0.0f && std::isfinite(largest))
        {
            for (float& value : out)
            {
                value /= largest;
            }
        }
        else
        {
            std::fill(out.begin(), out.end(), 0.0f);
        }
    }

private:
    static constexpr double lowest_hz = 32.70;
    static constexpr double highest_hz = 4186.0;
    std::size_t first_bin_ = 1;
    std::vector<std::uint8_t> classes_; // pitch class of bins first_bin_, first_bin_ + 1, ...
};

// A stretch read again starts a little before what is asked for (attacks look back from where they are
// cut) and reaches on a while: the measures of a candidate move forward through it.
constexpr double reread_lead_seconds = 0.1;
constexpr double reread_seconds = 2.0;
constexpr double read_ahead_seconds = 20.0; // eight bars at 96 BPM

// What is kept of the stretches read again: a read-ahead with the stretch reached for beyond it.
std::size_t kept_samples(int sample_rate)
{
    return static_cast<std::size_t>((read_ahead_seconds + reread_seconds + 2 * reread_lead_seconds) *
                                    std::max(0, sample_rate));
}
constexpr std::size_t read_ahead_blocks = 2;

} // namespace

// Squares and spectra of the samples handed over block by block, so that a stem never has to be held
// to be analysed. Frame analysis that fails leaves the stem without frame features: every candidate
// still gets its loudness; fingerprints fall back to (RMS, peak) and onset measures to none.
class StemFeatures::Pass
{
public:
    Pass(int sample_rate, std::size_t expected_samples, std::size_t workers)
        : sample_rate_(sample_rate), workers_(workers)
    {
        block_squares_.reserve(expected_samples / block + 1);
        block_squares_.push_back(0.0);
        if (sample_rate <= 0)
        {
            return;
        }
        try
        {
            start_frames(expected_samples);
        }
        catch (const std::exception&)
        {
            spectra_.reset();
        }
    }

    void push(std::span<const float> samples)
    {
        add_squares(samples);
        spectral([&] { spectra_->push(samples); });
    }

    void finish()
    {
        spectral([&] { spectra_->finish(); });
    }

    void finish_with(std::span<const float> samples)
    {
        push(samples);
        finish();
    }

    std::size_t sample_count() const { return sample_count_; }
    // As rms() of all the samples: one sum in their order.
    double level() const
    {
        return sample_count_ > 0 ? std::sqrt(squares_ / static_cast<double>(sample_count_)) : 0.0;
    }
    std::vector<double>& block_squares() { return block_squares_; }

    // Onset strength and cepstra of the mel frames, 0 frames when the analysis failed or had no samples.
    std::size_t finish_frames(std::vector<float>& onset_envelope, std::vector<double>& frame_sums)
    {
        if (!spectra_ || frames_ == 0)
        {
            return 0;
        }
        try
        {
            return frame_features(onset_envelope, frame_sums);
        }
        catch (const std::exception&)
        {
            onset_envelope.clear();
            frame_sums.clear();
            return 0;
        }
    }

private:
    void start_frames(std::size_t expected_samples)
    {
        const double rate = static_cast<double>(sample_rate_);
        mel_config_.stft = {.n_fft = 2048, .hop = hop, .lead_in = 0};
        bands_ = dsp::mel_filter_bank(rate, mel_config_);
        pitch_map_.emplace(rate, mel_config_.stft.n_fft);
        const std::size_t frames = dsp::stft_frame_count(expected_samples, mel_config_.stft);
        mel_.reserve(frames * bands_.size());
        chroma_.reserve(frames * pitch_classes);
        // One pass over the spectra feeds both the mel bands and the pitch classes: each frame's row
        // holds its bands, then its classes.
        const std::size_t bands = bands_.size();
        spectra_.emplace(
            mel_config_.stft, bands + pitch_classes, workers_,
            [this, bands](std::span<const float> power, std::span<float> row)
            {
                dsp::apply_filter_bank(bands_, power, row.first(bands));
                pitch_map_->profile(power, row.subspan(bands, pitch_classes));
            },
            [this, bands](std::size_t first_frame, std::span<const float> rows)
            {
                for (std::size_t at = 0; at < rows.size(); at += bands + pitch_classes)
                {
                    const auto bands_of_frame = rows.subspan(at, bands);
                    const auto classes_of_frame = rows.subspan(at + bands, pitch_classes);
                    mel_.insert(mel_.end(), bands_of_frame.begin(), bands_of_frame.end());
                    chroma_.insert(chroma_.end(), classes_of_frame.begin(), classes_of_frame.end());
                }
                frames_ = first_frame + rows.size() / (bands + pitch_classes);
            });
    }

    template <typename Work>
    void spectral(Work work)
    {
        if (!spectra_)
        {
            return;
        }
        try
        {
            work();
        }
        catch (const std::exception&)
        {
            spectra_.reset();
        }
    }

    void add_squares(std::span<const float> samples)
    {
        sample_count_ += samples.size();
        while (!samples.empty())
        {
            if (pending_count_ == 0 && samples.size() >= block)
            {
                // Blocks mostly come whole: the running total (one sum in sample order) and the
                // block's own sum in one pass, so the total's long chain of additions hides the rest.
                squares_ = add_block(samples.first(block), squares_);
                samples = samples.subspan(block);
                continue;
            }
            const std::size_t taken = std::min(block - pending_count_, samples.size());
            for (const float sample : samples.first(taken))
            {
                squares_ += static_cast<double>(sample) * static_cast<double>(sample);
            }
            std::copy_n(samples.begin(), taken,
                        pending_.begin() + static_cast<std::ptrdiff_t>(pending_count_));
            pending_count_ += taken;
            samples = samples.subspan(taken);
            if (pending_count_ == block)
            {
                add_block(pending_, 0.0); // its samples are in the running total already
                pending_count_ = 0;
            }
        }
    }

    // Stores the running sum of squares at the end of `samples` (one block) and gives `total` with
    // their squares added one by one.
    double add_block(std::span<const float> samples, double total)
    {
        // Four partial sums break the dependency chain of one long sum.
        std::array<double, 4> partial{};
        for (std::size_t i = 0; i < block; i += 4)
        {
            for (std::size_t j = 0; j < 4; ++j)
            {
                const auto sample = static_cast<double>(samples[i + j]);
                const double square = sample * sample;
                partial[j] += square;
                total += square;
            }
        }
        block_total_ += (partial[0] + partial[1]) + (partial[2] + partial[3]);
        block_squares_.push_back(block_total_);
        return total;
    }

    std::size_t frame_features(std::vector<float>& onset_envelope, std::vector<double>& frame_sums)
    {
        dsp::FrameMatrix mel;
        mel.frames = frames_;
        mel.bins = bands_.size();
        mel.values = std::move(mel_);
        dsp::power_to_db(mel.values, dsp::default_top_db, workers_);
        onset_envelope = dsp::onset_strength_of_db_mel(mel, mel_config_.stft);
        const std::vector<float> mfcc = cepstra(mel, workers_);
        if (onset_envelope.size() != frames_)
        {
            throw std::runtime_error("frame features disagree in length");
        }
        mel = {}; // the cepstra hold what the sums need of it

        frame_sums.assign((frames_ + 1) * values_per_frame, 0.0);
        std::array<double, values_per_frame> values{};
        for (std::size_t t = 0; t < frames_; ++t)
        {
            for (std::size_t k = 0; k < coefficients; ++k)
            {
                const auto c = static_cast<double>(mfcc[t * coefficients + k]);
                values[mfcc_at + k] = c;
                values[mfcc_squares_at + k] = c * c;
            }
            for (std::size_t p = 0; p < pitch_classes; ++p)
            {
                values[chroma_at + p] = static_cast<double>(chroma_[t * pitch_classes + p]);
            }
            const auto onset = static_cast<double>(onset_envelope[t]);
            values[onset_at] = onset;
            values[onset_square_at] = onset * onset;
            const double* before = &frame_sums[t * values_per_frame];
            double* after = &frame_sums[(t + 1) * values_per_frame];
            for (std::size_t v = 0; v < values_per_frame; ++v)
            {
                after[v] = before[v] + values[v];
            }
        }
        return frames_;
    }

    int sample_rate_ = 0;
    std::size_t workers_ = 1;
    std::size_t sample_count_ = 0;
    double squares_ = 0.0;
    std::array<float, block> pending_{};
    std::size_t pending_count_ = 0;
    double block_total_ = 0.0;
    std::vector<double> block_squares_;

    dsp::MelConfig mel_config_;
    std::vector<dsp::MelBand> bands_;
    std::optional<PitchClassMap> pitch_map_;
    std::optional<dsp::PowerSpectrumRows> spectra_; // none once the frame analysis failed
    std::vector<float> mel_;                        // mel power, frame-major
    std::vector<float> chroma_;                     // pitch classes, frame-major
    std::size_t frames_ = 0;
};

StemFeatures::StemFeatures(std::span<const float> samples, int sample_rate)
    : samples_(samples), sample_rate_(sample_rate)
{
    Pass pass(sample_rate, samples.size(), 1);
    pass.finish_with(samples);
    take(pass);
}

StemFeatures::StemFeatures(const std::filesystem::path& path, std::size_t workers) : workers_(workers)
{
    dsp::MonoBlocks blocks(path);
    sample_rate_ = blocks.sample_rate();
    Pass pass(sample_rate_, blocks.expected_frames(), workers);
    if (workers > 1)
    {
        // Decoding the next blocks overlaps with summing and handing out the ones before.
        dsp::for_each_block_read_ahead(blocks, read_ahead_blocks,
                                       [&](std::span<const float> block) { pass.push(block); });
    }
    else
    {
        for (auto block = blocks.next(); !block.empty(); block = blocks.next())
        {
            pass.push(block);
        }
    }
    pass.finish();
    take(pass);
    rereads_ = std::make_unique<StemRereads>(path, sample_count_, kept_samples(sample_rate_));
}

StemFeatures::~StemFeatures() = default;

std::size_t StemFeatures::held_bytes(std::size_t sample_count, int sample_rate)
{
    const std::size_t frames = sample_count / hop + 1;
    const std::size_t per_frame = dsp::MelConfig{}.n_mels * sizeof(float) +
                                  values_per_frame * sizeof(double) +
                                  (pitch_classes + coefficients + 1) * sizeof(float);
    // The stretches read again are kept as mono floats; the file's frames they are averaged from pass
    // through a buffer of one chunk at a time (stereo at most, as the stems are written).
    constexpr std::size_t channels = 2;
    const std::size_t reread =
        kept_samples(sample_rate) * sizeof(float) + StemRereads::chunk_samples * channels * sizeof(float);
    return frames * per_frame + sample_count / block * sizeof(double) + reread;
}

void StemFeatures::take(Pass& pass)
{
    sample_count_ = pass.sample_count();
    level_ = pass.level();
    block_squares_ = std::move(pass.block_squares());
    frames_ = pass.finish_frames(onset_envelope_, frame_sums_);
}

double StemFeatures::duration() const
{
    return sample_rate_ > 0 ? static_cast<double>(sample_count_) / static_cast<double>(sample_rate_) : 0.0;
}

SampleRange StemFeatures::slice(double start_seconds, double end_seconds) const
{
    return slice_range(sample_count_, sample_rate_, start_seconds, end_seconds);
}

std::span<const float> StemFeatures::samples(SampleRange range) const
{
    range.last = std::min(range.last, sample_count_);
    range.first = std::min(range.first, range.last);
    if (!rereads_)
    {
        return samples_.subspan(range.first, range.size());
    }
    const auto lead = static_cast<std::size_t>(reread_lead_seconds * sample_rate_);
    const auto reach = static_cast<std::size_t>(reread_seconds * sample_rate_);
    if (!rereads_->holds(range))
    {
        rereads_->bring_in(
            {range.first - std::min(range.first, lead), std::max(range.last, range.first + reach) + lead});
    }
    return rereads_->samples(range);
}

void StemFeatures::read_ahead(SampleRange range) const
{
    range.last = std::min({range.last, sample_count_,
                           range.first + static_cast<std::size_t>(read_ahead_seconds * sample_rate_)});
    if (rereads_)
    {
        rereads_->bring_in(range);
    }
}

std::optional<dsp::Attack> StemFeatures::attack(double around_seconds, double reach_seconds) const
{
    const dsp::AttackWindow window =
        dsp::attack_window(sample_count_, sample_rate_, around_seconds, reach_seconds);
    return dsp::attack_start_in(samples({window.first, window.end}), window, sample_rate_, around_seconds,
                                reach_seconds);
}

std::vector<std::optional<dsp::Attack>> StemFeatures::attacks(std::span<const AttackQuery> queries) const
{
    std::vector<std::optional<dsp::Attack>> found(queries.size());
    // Each search reads its own copy of its window, so a batch holds little while the threads work.
    constexpr std::size_t searches_per_batch = 256;
    std::vector<dsp::AttackWindow> windows;
    std::vector<std::vector<float>> parts;
    for (std::size_t first = 0; first < queries.size(); first += searches_per_batch)
    {
        const std::size_t count = std::min(searches_per_batch, queries.size() - first);
        windows.clear();
        parts.resize(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            const AttackQuery& query = queries[first + i];
            windows.push_back(
                dsp::attack_window(sample_count_, sample_rate_, query.around_seconds, query.reach_seconds));
            const auto part = samples({windows.back().first, windows.back().end});
            parts[i].assign(part.begin(), part.end());
        }
        dsp::parallel_each(count, workers_,
                           [&](std::size_t i)
                           {
                               const AttackQuery& query = queries[first + i];
                               found[first + i] =
                                   dsp::attack_start_in(parts[i], windows[i], sample_rate_,
                                                        query.around_seconds, query.reach_seconds);
                           });
    }
    return found;
}

double StemFeatures::rms(SampleRange range) const
{
    if (range.empty())
    {
        return 0.0;
    }
    const auto squares_before = [&](std::size_t index)
    {
        const std::size_t stored = index / block;
        double sum = block_squares_[stored];
        for (const float sample : samples({stored * block, index}))
        {
            sum += static_cast<double>(sample) * static_cast<double>(sample);
        }
        return sum;
    };
    // Both ends and what lies between come in one read: a loop's beats are measured next.
    read_ahead(range);
    const double before_first = squares_before(range.first);
    const double sum = std::max(0.0, squares_before(range.last) - before_first);
    return std::sqrt(sum / static_cast<double>(range.size()));
}

StemFeatures::FrameRange StemFeatures::frame_range(SampleRange range) const
{
    // Frame i is centred on sample i × hop; take the frames centred inside the range.
    FrameRange frames{std::min(frames_, (range.first + hop - 1) / hop),
                      std::min(frames_, (range.last + hop - 1) / hop)};
    // Both ends are rounded up: 1000 to 3000 gives frames 2 to 5, centred on samples 1024 to 2560.
    // A short range may hold no centre: 600 to 700 gives 2 and 2, so the frame at or before its
    // middle is taken, 650 / 512 = 1. Callers can thus rely on at least one frame whenever frames
    // exist.
    if (frames.end <= frames.begin && frames_ > 0)
    {
        frames.begin = std::min(frames_ - 1, (range.first + range.last) / 2 / hop);
        frames.end = frames.begin + 1;
    }
    return frames;
}

std::size_t StemFeatures::onset_count(SampleRange range) const
{
    if (frames_ == 0 || range.empty())
    {
        return 0;
    }
    const FrameRange frames = frame_range(range);
    const auto envelope =
        std::span<const float>(onset_envelope_).subspan(frames.begin, frames.end - frames.begin);
    return dsp::detect_onsets(envelope, dsp::default_onset_picking(static_cast<double>(sample_rate_), hop),
                              false)
        .size();
}

std::vector<float> StemFeatures::fingerprint(SampleRange range) const
{
    // The constant is both the shortest range accepted and the length of this zero vector. The
    // normal path below works on 38 values and the fallback on 2, so vectors of one stem can
    // differ in length.
    if (range.size() < min_fingerprint_samples)
    {
        return std::vector<float>(min_fingerprint_samples, 0.0f);
    }
    if (frames_ == 0)
    {
        const std::array<double, 2> fallback = {rms(range), peak_level(samples(range))};
        return unit_vector(fallback);
    }
    const FrameRange frames = frame_range(range);
    const double count = static_cast<double>(frames.end - frames.begin);
    // The count cannot be zero here, as frames exist and frame_range then returns at least one.
    const auto mean = [&](std::size_t value)
    {
        return (frame_sums_[frames.end * values_per_frame + value] -
                frame_sums_[frames.begin * values_per_frame + value]) /
               count;
    };
    const auto deviation = [&](std::size_t value, std::size_t square)
    {
        const double m = mean(value);
        // The variance is the mean of the squares minus the square of the mean: for the values 1
        // and 3 that is 5 - 4 = 1. Rounding can push it slightly below zero for a constant
        // feature, hence the lower limit.
        return std::sqrt(std::max(0.0, mean(square) - m * m));
    };
    // The order of the groups is fixed, since fingerprints are compared position by position.
    std::vector<double> values;
    values.reserve(2 * coefficients + pitch_classes + 2);
    for (std::size_t k = 0; k < coefficients; ++k)
    {
        values.push_back(mean(mfcc_at + k));
    }
    for (std::size_t k = 0; k < coefficients; ++k)
    {
        values.push_back(deviation(mfcc_at + k, mfcc_squares_at + k));
    }
    for (std::size_t p = 0; p < pitch_classes; ++p)
    {
        values.push_back(mean(chroma_at + p));
    }
    values.push_back(mean(onset_at));
    values.push_back(deviation(onset_at, onset_square_at));
    return unit_vector(values);
}

std::vector<double> StemFeatures::backtracked_onsets(std::size_t min_gap_frames) const
{
    if (frames_ == 0)
    {
        return {};
    }
    dsp::PeakPickConfig picking = dsp::default_onset_picking(static_cast<double>(sample_rate_), hop);
    // Only the minimum distance is replaced; the other picking settings stay those that
    // onset_count uses.
    picking.wait = min_gap_frames;
    std::vector<double> times;
    for (const std::size_t frame : dsp::detect_onsets(onset_envelope_, picking, true))
    {
        // A frame index times the hop is its centre in samples: frame 100 at 44100 Hz is 51200 /
        // 44100, about 1.161 s.
        times.push_back(static_cast<double>(frame * hop) / static_cast<double>(sample_rate_));
    }
    return times;
}

} // namespace ferrow::sampler

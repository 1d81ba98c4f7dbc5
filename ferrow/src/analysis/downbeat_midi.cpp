#include "analysis/downbeat_midi.hpp"

#include "analysis/downbeat_harmony.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace ferrow::downbeat
{
namespace
{
// Later tempo changes are ignored, so the sixteenth grid and the bar lines derived from this value
// are evenly spaced over the whole file.
double file_bpm(const midi::MidiFile& file)
{
    return file.tempo_changes.empty() ? 120.0 : file.tempo_changes.front().bpm();
}

// Drum parts are left out because their note numbers select an instrument rather than a pitch. The
// result is not sorted by time, and its users do not rely on any order.
std::vector<midi::Note> pitched_notes(std::span<const midi::MidiFile> files)
{
    std::vector<midi::Note> notes;
    for (const auto& file : files)
    {
        for (const auto& instrument : file.instruments)
        {
            if (!instrument.is_drum)
            {
                notes.insert(notes.end(), instrument.notes.begin(), instrument.notes.end());
            }
        }
    }
    return notes;
}

// Stretches the scores so that no part outweighs another by its scale alone: 0.2, 0.4, 0.6 become
// 0, 0.5, 1. A flat part turns into zeros, which avoids a division by zero and favours no phase.
void rescale(PhaseScores& scores)
{
    const auto [low, high] = std::minmax_element(scores.begin(), scores.end());
    const double lowest = *low;
    const double range = *high - *low;
    for (double& score : scores)
    {
        score = range > 0.0 ? (score - lowest) / range : 0.0;
    }
}

double beat_end(std::span<const double> beats, std::size_t i)
{
    const double period = beats.size() > 1 ? beats[1] - beats[0] : 0.5;
    return i + 1 < beats.size() ? beats[i + 1] : beats[i] + period;
}

std::vector<double> harmony_change(std::span<const midi::Note> notes, double offset,
                                   std::span<const double> beats)
{
    std::vector<std::array<double, 12>> profiles(beats.size());
    for (const auto& note : notes)
    {
        const double start = note.start + offset;
        const double end = note.end + offset;
        // The beat before the first one later than the start is the beat the note begins in; a
        // note from before the first beat enters at index 0. With beats at 0, 0.5 and 1.0, a note
        // from 0.6 to 1.2 adds 0.4 to beat 1 and 0.2 to beat 2.
        const auto first = std::upper_bound(beats.begin(), beats.end(), start);
        std::size_t i = first == beats.begin() ? 0 : static_cast<std::size_t>(first - beats.begin()) - 1;
        for (; i < beats.size() && beats[i] < end; ++i)
        {
            // This is negative for a note that starts after the last beat has ended, so the check
            // below keeps it from taking weight away.
            const double overlap = std::min(end, beat_end(beats, i)) - std::max(start, beats[i]);
            if (overlap > 0.0)
            {
                // The second modulo keeps the index in 0..11 for a negative pitch too: -1 gives
                // 11.
                profiles[i][static_cast<std::size_t>(((note.pitch % 12) + 12) % 12)] += overlap;
            }
        }
    }
    return profile_change(profiles);
}

std::vector<double> bass_moves(std::span<const midi::Note> notes, double offset,
                               std::span<const double> beats)
{
    std::vector<double> moves(beats.size(), 0.0);
    int last_bass = -1;
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        const double reach = 0.25 * (beat_end(beats, i) - beats[i]);
        // One above the highest MIDI pitch, so 128 still standing after the loop means that no
        // note started near this beat.
        int lowest = 128;
        for (const auto& note : notes)
        {
            if (std::abs(note.start + offset - beats[i]) <= reach)
            {
                lowest = std::min(lowest, note.pitch);
            }
        }
        // A beat without a bass start reads 0 and leaves last_bass alone, so comparison reaches
        // across rests: 36, rest, 36, 38 gives 0, 0, 0, 1. The first bass note has nothing to
        // differ from and also reads 0.
        if (lowest < 128)
        {
            moves[i] = last_bass >= 0 && lowest != last_bass ? 1.0 : 0.0;
            last_bass = lowest;
        }
    }
    return moves;
}

// Whether the files' notes start on their own sixteenth grid, as music written in its files' bars does.
bool notes_on_own_grid(std::span<const midi::MidiFile> files)
{
    std::vector<double> distances;
    for (const auto& file : files)
    {
        // A sixteenth is a quarter of a 60 / bpm beat, 0.125 s at 120 BPM. Distances are taken in
        // file time without the offset, and drums count here.
        const double sixteenth = 15.0 / file_bpm(file);
        for (const auto& instrument : file.instruments)
        {
            for (const auto& note : instrument.notes)
            {
                const double steps = note.start / sixteenth;
                distances.push_back(std::abs(steps - std::round(steps)) * sixteenth);
            }
        }
    }
    if (distances.empty())
    {
        return false;
    }
    const auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
    std::nth_element(distances.begin(), middle, distances.end());
    // Starts spread evenly between grid lines would have a median distance of a quarter of a
    // sixteenth, twice this limit. The median lets a minority of notes stray. The limit uses the
    // first file's tempo, whose bar lines are the ones scored later.
    return *middle <= 15.0 / file_bpm(files.front()) / 8.0;
}

std::vector<double> bar_lines_on_beats(const midi::MidiFile& file, double offset,
                                       std::span<const double> beats)
{
    const int numerator = file.time_signatures.empty() ? 4 : file.time_signatures.front().numerator;
    const int denominator = file.time_signatures.empty() ? 4 : file.time_signatures.front().denominator;
    // The denominator is turned into quarter notes in floating point: 6/8 at 120 BPM lasts 6 * 0.5
    // * 0.5 = 1.5 s.
    const double bar = numerator * (4.0 / denominator) * 60.0 / file_bpm(file);
    std::vector<double> on_line(beats.size(), 0.0);
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        const double bars = (beats[i] - offset) / bar;
        // Rounding to the nearest line accepts beats slightly early or late, and also works before
        // the offset, where bars is negative.
        on_line[i] = std::abs(bars - std::round(bars)) * bar <= bar / 16.0 ? 1.0 : 0.0;
    }
    return on_line;
}
} // namespace

bool tempo_agrees(const midi::MidiFile& file, double audio_bpm)
{
    constexpr std::array<double, 3> levels{0.5, 1.0, 2.0};
    const auto agrees = [audio_bpm, &levels](double bpm)
    {
        // The tolerance grows with the level: for audio at 100 BPM about 49.5 to 50.5, 99 to 101
        // and 198 to 202 pass.
        return std::any_of(levels.begin(), levels.end(),
                           [&](double ratio)
                           { return std::abs(bpm - ratio * audio_bpm) <= 0.01 * ratio * audio_bpm; });
    };
    if (file.tempo_changes.empty())
    {
        return agrees(120.0);
    }
    return std::all_of(file.tempo_changes.begin(), file.tempo_changes.end(),
                       [&](const midi::TempoChange& change) { return agrees(change.bpm()); });
}

std::optional<MidiOffset> find_midi_offset(std::span<const midi::Note> notes, std::span<const float> envelope,
                                           double frame_rate, double sound_start, double max_offset_seconds)
{
    const double mean = envelope.empty() ? 0.0
                                         : std::accumulate(envelope.begin(), envelope.end(), 0.0) /
                                               static_cast<double>(envelope.size());
    // The mean later divides the score, so a silent envelope has to leave here.
    if (notes.empty() || mean <= 0.0)
    {
        return std::nullopt;
    }
    const auto frames = static_cast<std::ptrdiff_t>(envelope.size());
    const auto weights = static_cast<double>(notes.size());
    const auto score = [&](std::ptrdiff_t lag)
    {
        double sum = 0.0;
        for (const auto& note : notes)
        {
            // A shift of a fractional frame leaves some starts a frame beside their peak.
            const auto frame = static_cast<std::ptrdiff_t>(std::lround(note.start * frame_rate)) + lag;
            float peak = 0.0f;
            for (std::ptrdiff_t near = std::max<std::ptrdiff_t>(frame - 1, 0);
                 near <= frame + 1 && near < frames; ++near)
            {
                peak = std::max(peak, envelope[static_cast<std::size_t>(near)]);
            }
            sum += static_cast<double>(peak);
        }
        return sum;
    };
    const auto reach = static_cast<std::ptrdiff_t>(std::floor(max_offset_seconds * frame_rate));
    double best_sum = -1.0;
    std::ptrdiff_t best_lag = 0;
    for (std::ptrdiff_t lag = -reach; lag <= reach; ++lag)
    {
        const double sum = score(lag);
        // Sums are never negative, so the starting -1 lets the first lag in. Of two equally good
        // lags of the same size, the negative one stays because it is visited first.
        if (sum > best_sum || (sum == best_sum && std::abs(lag) < std::abs(best_lag)))
        {
            best_sum = sum;
            best_lag = lag;
        }
    }
    const auto first =
        std::min_element(notes.begin(), notes.end(),
                         [](const midi::Note& a, const midi::Note& b) { return a.start < b.start; });
    const auto anchored = static_cast<std::ptrdiff_t>(std::lround((sound_start - first->start) * frame_rate));
    // The onsets of a hit peak within a frame or two of its start, so the anchor may sit that close.
    double anchored_sum = -1.0;
    std::ptrdiff_t anchored_lag = anchored;
    for (std::ptrdiff_t lag = anchored - 2; lag <= anchored + 2; ++lag)
    {
        if (const double sum = score(lag); sum > anchored_sum)
        {
            anchored_sum = sum;
            anchored_lag = lag;
        }
    }
    // With a best sum of 100, an anchor scoring 92 is taken and one scoring 85 is not.
    const bool use_anchor = std::abs(anchored) <= reach && anchored_sum >= 0.9 * best_sum;
    const double sum = use_anchor ? anchored_sum : best_sum;
    const std::ptrdiff_t lag = use_anchor ? anchored_lag : best_lag;
    // Dividing by the note count and the mean makes the fit independent of both: a sum of 30 over
    // 10 notes and a mean of 1.5 gives 2.0.
    return MidiOffset{static_cast<double>(lag) / frame_rate, weights > 0.0 ? sum / weights / mean : 0.0};
}

PhaseScores midi_phase_scores(std::span<const midi::MidiFile> files, double offset_seconds,
                              std::span<const double> beat_times, std::size_t beats_per_bar)
{
    if (files.empty() || beat_times.empty())
    {
        return {};
    }
    const auto notes = pitched_notes(files);
    auto harmony = phase_means(harmony_change(notes, offset_seconds, beat_times), beats_per_bar);
    auto bass = phase_means(bass_moves(notes, offset_seconds, beat_times), beats_per_bar);
    PhaseScores grid(beats_per_bar, 0.0);
    if (notes_on_own_grid(files))
    {
        grid = phase_means(bar_lines_on_beats(files.front(), offset_seconds, beat_times), beats_per_bar);
    }
    PhaseScores total(beats_per_bar, 0.0);
    for (PhaseScores* part : {&harmony, &bass, &grid})
    {
        rescale(*part);
        for (std::size_t p = 0; p < beats_per_bar; ++p)
        {
            total[p] += (*part)[p];
        }
    }
    return total;
}

} // namespace ferrow::downbeat

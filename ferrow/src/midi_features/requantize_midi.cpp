/*
 * Snaps the start and end of each note, drums included, to a grid derived from one fixed tempo,
 * and measures the shifts in milliseconds. The mode sets the grid spacing, the rounding rule and
 * whether small shifts are left alone. Measuring is the same in report and apply runs; only
 * applying stores the new times, and the writer then decides whether a file is made.
 */
#include "midi_features/requantize_midi.hpp"

#include "midi/midi_reader.hpp"
#include "midi_features/midi_feature_run.hpp"
#include "models/feature_run.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ferrow::features
{
namespace
{

constexpr double light_threshold_ms = 20.0;
// At a step of 0.125 s this delays the odd steps by about 41 ms.
constexpr double swing_offset_steps = 0.33;

double grid_step(double tempo_bpm, const std::string& mode)
{
    // The step is later used as a divisor, so a tempo that gives no finite, positive beat length
    // is refused here.
    if (!std::isfinite(tempo_bpm) || tempo_bpm <= 0.0)
        throw std::invalid_argument(fmt::format("Cannot requantize at a tempo of {} BPM", tempo_bpm));
    // At 120 BPM a beat lasts 0.5 s, which gives steps of 0.125 s, or about 0.167 s for triplets.
    const double beat = 60.0 / tempo_bpm;
    return mode == "triplet" ? beat / 3.0 : beat / 4.0;
}

// Modes that snap every note; the others leave notes that would move less than the threshold.
bool moves_every_note(const std::string& mode)
{
    return mode == "strict" || mode == "swing" || mode == "triplet";
}

double round_to_hundredths(double value)
{
    return std::nearbyint(value * 100.0) / 100.0;
}

} // namespace

double snap_to_grid(double seconds, double step, const std::string& mode)
{
    if (mode != "swing")
        return std::nearbyint(seconds / step) * step;
    // Truncation finds the step the time lies in, not the nearest one. With a step of 0.125 s,
    // 0.30 lies in step 2 and gives 0.25, while 0.40 lies in step 3 and gives 3.33 * 0.125 =
    // 0.41625.
    const double steps = std::trunc(seconds / step);
    const bool odd = std::fmod(steps, 2.0) != 0.0;
    return (odd ? steps + swing_offset_steps : steps) * step;
}

models::RequantizeResult requantize_midi(const std::filesystem::path& midi_path,
                                         const std::filesystem::path& output_folder, double tempo_bpm,
                                         const std::string& mode, const config::TavrinPrepConfig& config,
                                         bool apply)
{
    midi::MidiFile file = midi::read_midi_file(midi_path);
    const double step = grid_step(tempo_bpm, mode);
    models::RequantizeResult result;
    result.input_path = midi_path;
    result.mode = mode;
    double total_shift_ms = 0.0;
    for (midi::Instrument& instrument : file.instruments)
        for (midi::Note& note : instrument.notes)
        {
            const double start = snap_to_grid(note.start, step, mode);
            double end = snap_to_grid(note.end, step, mode);
            // A short note can have both ends snap to one point. With a step of 0.125 s, 0.25 to
            // 0.28 would become empty, so it is stretched to end at 0.375.
            if (end <= start)
                end = start + step;
            // The larger of the two shifts stands for the note, so one end moving far enough is
            // enough to pass the threshold.
            const double shift_ms = 1000.0 * std::max(std::abs(start - note.start), std::abs(end - note.end));
            if (!moves_every_note(mode) && shift_ms < light_threshold_ms)
                continue;
            ++result.notes_moved;
            result.max_shift_ms = std::max(result.max_shift_ms, shift_ms);
            total_shift_ms += shift_ms;
            if (apply)
            {
                note.start = start;
                note.end = end;
            }
        }
    // Rounding waits until the loop is done, so the comparisons and the sum use exact shifts.
    result.max_shift_ms = round_to_hundredths(result.max_shift_ms);
    // The divisor is at least 1, so a file with no moved notes gets an average of 0 instead of a
    // division by zero.
    result.avg_shift_ms = round_to_hundredths(
        total_shift_ms / static_cast<double>(std::max<std::int64_t>(1, result.notes_moved)));
    result.output_path = write_applied_midi(file, midi_path, output_folder, "requantized", apply, config);
    return result;
}

std::pair<models::RequantizeResult, models::FeatureInvocation>
run_requantize_midi(const std::filesystem::path& midi_path, double tempo_bpm,
                    const config::TavrinPrepConfig& config, bool apply)
{
    const std::string& mode = config.requantize_mode;
    models::RequantizeResult failed;
    // A default record would say "light" whatever mode was configured.
    failed.mode = mode;
    return models::run_feature(
        {"requantize_midi", "requantize-midi", "requantize.json"}, apply ? "apply" : "report", config, failed,
        [&] { return requantize_midi(midi_path, config.midi_dir(), tempo_bpm, mode, config, apply); },
        [](const models::RequantizeResult& result)
        {
            return fmt::format("Mode: {}, {} notes would move, max shift: {:.1f}ms, avg shift: {:.1f}ms",
                               result.mode, result.notes_moved, result.max_shift_ms, result.avg_shift_ms);
        });
}

} // namespace ferrow::features

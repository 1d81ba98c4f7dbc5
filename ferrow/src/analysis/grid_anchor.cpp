#include "analysis/grid_anchor.hpp"

#include "models/feature_run.hpp"
#include "models/time_signature.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace ferrow::grid_anchor
{
namespace
{

using models::AnchorCandidate;

// A window of beat intervals this steady counts as the groove having started.
constexpr std::size_t regular_window = 4;
// With beats 0.5 s apart, the intervals must deviate by less than 25 ms.
constexpr double regular_spread = 0.05; // standard deviation over mean
constexpr double onset_apart_seconds = 0.05;

// A time less than half a bar in would round to bar 0, so the result is held at 1 or above. At 2 s
// per bar, 5.2 s gives 2.6 and so bar 3.
std::int64_t nearest_bar(double seconds, double bar_seconds)
{
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::nearbyint(seconds / bar_seconds)));
}

// Where the steady beats begin and the standard deviation of their intervals, both in seconds.
struct RegularRun
{
    double start = 0.0;
    double deviation = 0.0;
};

// The first run of `regular_window` beat intervals whose spread is small, if any.
std::optional<RegularRun> first_regular_run(const std::vector<double>& beats)
{
    // Four intervals need five beats, hence the strict comparison: the last beat read is first +
    // regular_window. Shorter lists skip the loop and yield nothing.
    for (std::size_t first = 0; first + regular_window < beats.size(); ++first)
    {
        double sum = 0.0;
        for (std::size_t i = first; i < first + regular_window; ++i)
            sum += beats[i + 1] - beats[i];
        const double mean = sum / regular_window;
        double squares = 0.0;
        for (std::size_t i = first; i < first + regular_window; ++i)
            squares += (beats[i + 1] - beats[i] - mean) * (beats[i + 1] - beats[i] - mean);
        const double deviation = std::sqrt(squares / regular_window);
        // The mean is tested first, so beats at identical times cannot cause a division by zero.
        if (mean > 0.0 && deviation / mean < regular_spread)
            return RegularRun{beats[first], deviation};
    }
    return std::nullopt;
}

// Compares at the precision of a millisecond because times reached by different arithmetic seldom
// match bit for bit.
bool same_millisecond(double a, double b)
{
    return std::nearbyint(a * 1000.0) == std::nearbyint(b * 1000.0);
}

std::vector<AnchorCandidate> candidates_of(const models::BPMResult& tempo, double beat_seconds,
                                           double bar_seconds)
{
    const std::vector<double>& beats = tempo.beat_times;
    // The first beat is always a candidate, so the list is never empty and its front can be read
    // later. This needs a non-empty beat list, which the caller checks.
    std::vector<AnchorCandidate> candidates{
        {beats.front(), 1, 0.5, "First detected beat (pipeline default)"}};
    // An onset within 50 ms of the first beat is taken as the same event and not listed again.
    if (!tempo.onset_times.empty() &&
        std::abs(tempo.onset_times.front() - beats.front()) > onset_apart_seconds)
    {
        candidates.push_back({tempo.onset_times.front(), 1, 0.3, "First onset (may be pickup note or FX)"});
    }
    if (beats.size() >= 2 * regular_window)
    {
        const auto run = first_regular_run(beats);
        // A steady run counts only when it begins more than one beat after the first beat;
        // otherwise it would merely repeat the first candidate.
        if (run && std::abs(run->start - beats.front()) > beat_seconds)
        {
            candidates.push_back(
                {run->start, nearest_bar(run->start, bar_seconds), 0.7,
                 fmt::format("First regular beat cluster (interval std={:.3f}s)", run->deviation)});
        }
    }
    if (tempo.leading_silence > 0.0)
    {
        const auto after_silence = std::find_if(beats.begin(), beats.end(),
                                                [&](double beat) { return beat >= tempo.leading_silence; });
        if (after_silence != beats.end())
        {
            const std::int64_t bar = nearest_bar(*after_silence, bar_seconds);
            const double time = static_cast<double>(bar) * bar_seconds;
            // Skips a bar time that another source has already proposed, so the earlier entry
            // keeps its own confidence and reason.
            const bool known =
                std::any_of(candidates.begin(), candidates.end(),
                            [&](const AnchorCandidate& c) { return same_millisecond(c.time, time); });
            if (!known)
            {
                candidates.push_back(
                    {time, bar, 0.4,
                     fmt::format("Bar-snapped anchor after {:.3f}s silence", tempo.leading_silence)});
            }
        }
    }
    // A regular run (0.7) goes before the first beat (0.5), the bar after silence (0.4) and the
    // first onset (0.3). Without a late regular run, the first beat is therefore recommended.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const AnchorCandidate& a, const AnchorCandidate& b)
                     { return a.confidence > b.confidence; });
    return candidates;
}

} // namespace

models::GridAnchorResult analyze_grid_anchors(const models::BPMResult& tempo)
{
    if (!(tempo.bpm > 0.0) || !std::isfinite(tempo.bpm))
    {
        throw std::invalid_argument(fmt::format("Cannot place a bar grid at a tempo of {} BPM", tempo.bpm));
    }
    models::GridAnchorResult result;
    if (tempo.beat_times.empty())
    {
        result.analysis_notes.emplace_back("No beat times available");
        return result;
    }
    const double beat_seconds = 60.0 / tempo.bpm;
    const double bar_seconds =
        static_cast<double>(models::beats_per_bar_of(tempo.time_signature)) * beat_seconds;
    result.candidates = candidates_of(tempo, beat_seconds, bar_seconds);
    result.recommended = result.candidates.front();
    result.analysis_notes = {fmt::format("Recommended anchor at {:.4f}s (bar {})", result.recommended->time,
                                         result.recommended->bar_estimate),
                             fmt::format("BPM: {:.2f}, bar duration: {:.3f}s", tempo.bpm, bar_seconds),
                             fmt::format("Leading silence: {:.3f}s", tempo.leading_silence),
                             fmt::format("{} candidates evaluated", result.candidates.size())};
    return result;
}

std::pair<models::GridAnchorResult, models::FeatureInvocation>
run_choose_grid_anchor(const models::BPMResult& tempo, const config::TavrinPrepConfig& config, bool apply)
{
    auto [result, invocation] = models::run_feature(
        {"choose_grid_anchor", "choose-grid-anchor", "grid_anchor.json"}, apply ? "apply" : "report", config,
        models::GridAnchorResult{}, [&] { return analyze_grid_anchors(tempo); },
        [](const models::GridAnchorResult& found) -> std::optional<std::string>
        {
            // A result without beats has no anchor, so there is no recommendation text to give.
            if (!found.recommended)
                return std::nullopt;
            return fmt::format("Anchor at {:.4f}s (bar {})", found.recommended->time,
                               found.recommended->bar_estimate);
        });
    // Must come before the return, which moves the result away.
    if (result.recommended)
        invocation.confidence = result.recommended->confidence;
    return {std::move(result), std::move(invocation)};
}

} // namespace ferrow::grid_anchor

#include "dsp/beat_grid.hpp"

#include "dsp/beat_track.hpp"
#include "dsp/tempo.hpp"

namespace ferrow::dsp
{

BeatGrid track_tempo_and_beats(std::span<const float> envelope, double frame_rate)
{
    const auto estimate = estimate_tempo(envelope, frame_rate);
    if (estimate.bpm <= 0.0)
    {
        return {};
    }
    return track_at_tempo(envelope, estimate.refined_bpm, frame_rate);
}

BeatGrid track_at_tempo(std::span<const float> envelope, double bpm, double frame_rate)
{
    double period = 60.0 * frame_rate / bpm;
    auto beats = track_beats(envelope, bpm, frame_rate);
    if (const auto fitted = fit_beat_period(beats, period))
    {
        period = *fitted;
        beats = track_beats(envelope, lag_to_bpm(period, frame_rate), frame_rate);
    }
    return {lag_to_bpm(period, frame_rate), std::move(beats)};
}

} // namespace ferrow::dsp

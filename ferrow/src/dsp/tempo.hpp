#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::dsp
{

// Autocorrelation tempogram averaged over time: one value per lag 0 .. win_length − 1 (in envelope
// frames). For every envelope frame t, the win_length values centred on t (the envelope extended at
// both ends by straight ramps down to 0 over win_length / 2 frames) are multiplied by a periodic
// Hann window and autocorrelated; each lag profile is divided by its largest value (all-zero
// profiles stay zero) and the profiles are averaged. An empty envelope gives zeros.
std::vector<float> average_tempogram(std::span<const float> envelope, std::size_t win_length);

// average_tempogram(envelope, win_length)[lag] divided by the tempogram's largest value, from the
// two lags it needs: every frame's autocorrelation peaks at lag 0, so the average peaks there too,
// at the share of frames that are not silent. Each frame's lags 0 and `lag` are summed directly in
// double, so the value agrees with the tempogram's to its float rounding. 0 for an empty or silent
// envelope, a window shorter than 2 or a lag outside it.
double tempogram_lag_strength(std::span<const float> envelope, std::size_t win_length, std::size_t lag);

// Tempo of a lag of `lag` envelope frames at `frame_rate` frames per second.
double lag_to_bpm(double lag, double frame_rate);

struct TempoPrior
{
    double start_bpm = 120.0;
    double std_octaves = 1.0;
    double max_bpm = 320.0;
    double window_seconds = 8.0;
};

struct TempoEstimate
{
    double bpm = 0.0;         // at the best whole lag, as the usual estimator reports it
    double period = 0.0;      // the best lag refined below one frame, in envelope frames
    double refined_bpm = 0.0; // the tempo of `period`
};

// The averaged tempogram over floor(window_seconds × frame_rate) lags, weighted by a log-normal
// prior: the best lag k maximises log(1 + 10⁶ × tempogram[k]) − ½ ((log2 bpm(k) − log2 start_bpm) /
// std_octaves)², among lags whose tempo lies below max_bpm. When that lag is a local maximum of the
// tempogram, a parabola through it and its neighbours places the peak between frames (at most
// half a frame away). An envelope without periodic energy has tempo 0: one whose tempogram stays
// below 0.1 % of its lag-0 value at every lag of the tempo range (silence, a single hit) or that is
// too short for a lag window.
TempoEstimate estimate_tempo(std::span<const float> envelope, double frame_rate,
                             const TempoPrior& prior = {});

// Least-squares beat period (in frames) of beat frames that follow a steady tempo near
// `period_guess`: beats are numbered by their distance in guessed periods (skipped beats keep their
// place), a line is fitted through (number, frame), and beats further than a quarter period from it
// are dropped once before the final fit. Needs at least 8 beats; a fit that moves more than one
// frame away from the guess is not trusted and gives no result.
std::optional<double> fit_beat_period(std::span<const std::size_t> beats, double period_guess);

} // namespace ferrow::dsp

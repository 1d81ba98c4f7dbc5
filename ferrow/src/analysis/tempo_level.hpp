// Which metrical level of a tracked grid a musician would tap. The tempogram's prior around 120 BPM
// cannot tell a slow song with busy hats (every eighth as strong a pulse as the beat) from a fast
// one, so the level is decided from evidence: the composer's tempo when the export carries one, the
// accents of the beats otherwise. A beat divided in three is the dotted quarter of 6/8 or 12/8,
// which a grid of quarters or eighths over it would miss.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::bpm_detection
{

// The tempos a musician taps lie between these; beyond them the audio needs less evidence to move
// the grid to another level, or has more levels to choose from.
inline constexpr double fastest_tapped_bpm = 180.0;
inline constexpr double slowest_tapped_bpm = 60.0;

// The factor (0.5, 1 or 2) that takes the audio tempo to the composer's (the MIDI files' tempo)
// within 1 %; none when they agree at no such level.
std::optional<double> composer_level(double audio_bpm, double composer_bpm);

// The factor that takes the audio tempo to the beat the composer's music is felt in: composer_level
// for a simple meter. In a compound one (6/8, 12/8) the MIDI tempo counts quarter notes and the
// felt beat is a dotted quarter, two thirds of it: the factor to that beat, from an audio tempo at
// any level composer_level accepts against either the felt beat or the quarter note (a grid of
// quarters in 6/8 gets ⅔).
std::optional<double> composer_beat_level(double audio_bpm, double composer_bpm, bool compound);

// How evenly the tracked beats carry accents, 0..1, from each beat's peak_near_beat: the upper
// quartile over the weaker of the even and odd beats (the one with the lower median) against the
// median of the stronger. A grid of eighths has every other beat weak, a backbeat only some (the
// kick on 1 lifts the upper quartile of beats 1 and 3). 1 with fewer than four beats or an envelope
// silent at the beats.
double beat_parity_balance(std::span<const float> onsets, std::span<const std::size_t> beats);

// The Pearson correlation of per-beat values with the same values `lag` beats later; 0 when fewer
// than eight pairs remain or either side is constant.
double lag_correlation(std::span<const double> per_beat, std::size_t lag);

// How strongly the tracked beats are divided at `fractions` of the way to the next beat: the median
// over beat intervals of the weakest onset peak at those places, against the median peak at the
// beats. 0 with fewer than four beats or an envelope silent at the beats.
double division_share(std::span<const float> onsets, std::span<const std::size_t> beats,
                      std::span<const double> fractions);
// The same with the strongest of the peaks at `fractions` in each interval.
double strongest_between_share(std::span<const float> onsets, std::span<const std::size_t> beats,
                               std::span<const double> fractions);

// Whether the tracked beats are divided in three, as the dotted-quarter beats of 6/8 and 12/8
// are: the weaker of the onsets a third and two thirds of the way to the next beat reaches 0.2 of
// the beats' (division_share) and 1.5 times what lies halfway or at both quarters of the way.
// Swung eighths sound on the second third only; a grid of quarters over straight eighths hears
// only the halfway point, one over sixteenths the quarters as well; sixteenths over a dotted
// quarter sound halfway but not at its quarters.
bool divided_in_three(std::span<const float> onsets, std::span<const std::size_t> beats);

// Whether a grid at a slower level (`slower`: two thirds of the tracked tempo for 6/8 read in
// quarter notes, a third for 6/8 read in eighths) is the beat a musician feels: the tracked beats
// hardly stand out of what sounds halfway between them (division_share at ½ of 0.6 or more: the
// snare of a 6/8 bar read in quarter notes falls there), while the slower beats are divided in
// three and stand out of everything between them more (the strongest of their thirds at most 0.8
// times that halfway share). In 4/4 a grid of three eighths also hears onsets on its thirds, but
// its beats fall as often on a hat as on a kick, so its thirds are as strong.
bool slower_is_the_beat(std::span<const float> onsets, std::span<const std::size_t> tracked,
                        std::span<const std::size_t> slower);

// Of candidate slower grids, the one slower_is_the_beat accepts whose beats stand out most of
// their thirds (the lowest strongest_between_share): the eighths of 6/8 pass at two thirds of
// their tempo (a dotted eighth of sixteenths) and at a third; none when no candidate passes.
std::optional<std::size_t> clearest_compound_beat(std::span<const float> onsets,
                                                  std::span<const std::size_t> tracked,
                                                  std::span<const std::span<const std::size_t>> candidates);

// Whether a tracked grid is worth re-tracking at a slower level: its beats hardly stand out of
// their midpoints, the first half of slower_is_the_beat.
bool beats_blur_with_their_midpoints(std::span<const float> onsets, std::span<const std::size_t> beats);

// The quarter notes of a grid of dotted quarters (`dotted`, seconds): two for every three of its
// beats, counted both ways from beat `anchor` (beat 1 of a bar), the ones between beats placed
// linearly between them. Only quarters within the grid's span; none for an anchor beyond it.
std::vector<double> quarter_notes_of_dotted(std::span<const double> dotted, std::size_t anchor);

// How strongly the tracked beats are divided in four: the median over beat intervals of the weaker
// onset peak at a quarter and three quarters of the way to the next beat, against the median peak
// at the beats. Hats on the sixteenths of the tracked beat reach a good share of it; a grid of
// eighths, its beats split at most in two, leaves those places nearly silent. 0 with fewer than
// four beats or an envelope silent at the beats.
double sixteenth_share(std::span<const float> onsets, std::span<const std::size_t> beats);

// Whether a pattern of per-beat values (the low-band power at each beat) repeats after eight beats
// (correlation at least 0.8) but after neither two nor four (both below 0.4): no bar is eight beats
// long, so such a grid counts the eighths of bars of four. Boom-bap kicks on the "and"s balance a
// grid of eighths on both parities, but not this. Three is left out: bars of three never repeat
// after eight beats, while syncopated kicks three eighths apart often look alike after three.
bool repeats_only_after_eight(std::span<const double> per_beat);

// Whether the per-beat values repeat after six beats (correlation at least 0.8) but after neither
// two nor four (both below 0.4) and not as a bar of three (below 0.8 after three): a waltz counted
// in eighths, its kicks on the "and"s looking alike on both parities of the grid.
bool repeats_only_after_six(std::span<const double> per_beat);

// 0.5 when the grid counts the eighths of a slower beat, 1 otherwise: when every other tracked
// beat is clearly weaker than its neighbours and the beats are not themselves divided in four (a
// half-time groove with hats on the sixteenths has every other beat weak at the tempo a musician
// taps), or, with the half tempo at 60 BPM or above, when the
// low-band power at the beats (`kick_energy`, per frame) repeats only after eight or six beats. The balance
// needed to halve depends on where the tempo lies: above 180 BPM a beat that is only somewhat
// weaker on every other beat already names the eighths, and below 120 BPM (a half tempo under 60)
// only a grid whose every other beat nearly vanishes does.
double audio_level(std::span<const float> onsets, std::span<const float> kick_energy,
                   std::span<const std::size_t> beats, double bpm);

} // namespace ferrow::bpm_detection

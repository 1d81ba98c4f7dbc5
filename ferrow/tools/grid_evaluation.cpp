// ferrow-grid-evaluation: how well the tempo, beats, bar length and beat 1 come out on a set of
// generated songs that resemble records (slow songs with busy hats, waltzes, marches, swing, sound
// from the first sample), measured against the timing the generator knows. Prints one table row per
// song and the totals.
#include "analysis/bpm_detection.hpp"
#include "discovery/discovery.hpp"
#include "fixtures/record_like_song.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace
{
using ferrow::fixtures::Groove;
using ferrow::fixtures::Hats;

const std::vector<ferrow::fixtures::RecordLikeSong> songs{
    {"lofi 72, 16th hats", 72, 4, Groove::BOOM_BAP, Hats::SIXTEENTHS, 0.0, false, 0.0, false},
    {"lofi 72, 16th hats, MIDI", 72, 4, Groove::BOOM_BAP, Hats::SIXTEENTHS, 0.0, false, 0.0, true},
    {"hip-hop 84, 8th hats", 84, 4, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.3, false},
    {"hip-hop 88, 16th hats", 88, 4, Groove::KICKS_ON_ONE_AND_THREE, Hats::SIXTEENTHS, 0.0, true, 0.0, false},
    {"ballad 76, half time", 76, 4, Groove::HALF_TIME, Hats::EIGHTHS, 0.0, false, 0.5, false},
    {"trap 70, 16th hats, MIDI", 70, 4, Groove::HALF_TIME, Hats::SIXTEENTHS, 0.0, true, 0.0, true},
    {"waltz 3/4 96", 96, 3, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, false},
    {"waltz 3/4 132, MIDI", 132, 3, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, true, 0.4, true},
    {"6/8 ballad (2 swung beats) 58", 58, 2, Groove::BACKBEAT, Hats::EIGHTHS, 1.0, false, 0.0, false},
    {"march 2/4 112", 112, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, false},
    {"march 2/4 104, MIDI", 104, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, true, 0.2, true},
    {"sound at once, pickup 90", 90, 4, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, true, 0.0, false},
    {"swung 8ths 92", 92, 4, Groove::BACKBEAT, Hats::EIGHTHS, 1.0, false, 0.0, false},
    {"swung 16ths 80, MIDI", 80, 4, Groove::BOOM_BAP, Hats::SIXTEENTHS, 0.6, true, 0.0, true},
    {"pop 120", 120, 4, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, true},
    {"house 128", 128, 4, Groove::FOUR_ON_THE_FLOOR, Hats::EIGHTHS, 0.0, false, 0.0, false},
    {"drum & bass 174", 174, 4, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, false},
    // Added after the grid was tuned on the songs above, as a check on them.
    {"boom-bap 78, 16th hats", 78, 4, Groove::BOOM_BAP, Hats::SIXTEENTHS, 0.0, false, 0.3, false},
    {"syncopated 132, 16th hats", 132, 4, Groove::SYNCOPATED, Hats::SIXTEENTHS, 0.0, false, 0.0, false},
    {"waltz boom-bap 84, pickup", 84, 3, Groove::BOOM_BAP, Hats::EIGHTHS, 0.0, true, 0.2, false},
    {"waltz 150, pickup", 150, 3, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, true, 0.0, false},
    {"half-time 140, 16th hats", 140, 4, Groove::HALF_TIME, Hats::SIXTEENTHS, 0.0, false, 0.0, false},
    {"march 2/4 128, swung", 128, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.7, false, 0.0, false},
    {"four on the floor 3/4 100", 100, 3, Groove::FOUR_ON_THE_FLOOR, Hats::SIXTEENTHS, 0.0, false, 0.0,
     false},
    {"kicks 1 and 3, 96, swung 16ths", 96, 4, Groove::KICKS_ON_ONE_AND_THREE, Hats::SIXTEENTHS, 0.5, true,
     0.0, false},
    // Compound meters, their tempo in quarter notes (a dotted quarter is 1.5 of them).
    {"6/8 ballad, dotted 56, MIDI", 84, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, true, true},
    {"6/8 ballad, dotted 56", 84, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.3, false, true},
    {"6/8 folk, dotted 72, pickup", 108, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, true, 0.0, false, true},
    {"6/8 jig, dotted 96", 144, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, false, true},
    {"12/8 shuffle, dotted 60", 90, 4, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.0, false, true},
    {"12/8 slow blues, dotted 48, MIDI", 72, 4, Groove::BACKBEAT, Hats::SIXTEENTHS, 0.0, false, 0.0, true,
     true},
    // Added after the triple feel was tuned on the songs above, as a check on it.
    {"6/8 ballad, dotted 50, 16th hats", 75, 2, Groove::BACKBEAT, Hats::SIXTEENTHS, 0.0, false, 0.0, false,
     true},
    {"6/8 ballad, dotted 66, pickup, MIDI", 99, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, true, 0.0, true,
     true},
    {"6/8 jig, dotted 116", 174, 2, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, false, 0.2, false, true},
    {"12/8 blues, dotted 52, pickup", 78, 4, Groove::BACKBEAT, Hats::EIGHTHS, 0.0, true, 0.0, false, true},
    {"12/8 shuffle, dotted 80, 16th hats", 120, 4, Groove::BACKBEAT, Hats::SIXTEENTHS, 0.0, false, 0.0, false,
     true},
    {"shuffle 4/4 100, swung 16ths", 100, 4, Groove::BACKBEAT, Hats::SIXTEENTHS, 1.0, false, 0.0, false},
    {"waltz 3/4 180, 16th hats", 180, 3, Groove::BACKBEAT, Hats::SIXTEENTHS, 0.0, false, 0.0, false},
    {"boom-bap 90, swung 8ths, MIDI", 90, 4, Groove::BOOM_BAP, Hats::EIGHTHS, 1.0, false, 0.0, true},
    // Added after the rows above had set the sixteenths' rule, as a check on it.
    {"6/8 ballad, dotted 44, 16ths, pickup", 66, 2, Groove::BACKBEAT, Hats::SIXTEENTHS, 0.0, true, 0.0, false,
     true},
    {"12/8 ballad, dotted 60, 16ths, MIDI", 90, 4, Groove::BACKBEAT, Hats::SIXTEENTHS, 0.0, false, 0.0, true,
     true},
    {"6/8, dotted 84, 16th hats", 126, 2, Groove::BACKBEAT, Hats::SIXTEENTHS, 0.0, false, 0.3, false, true},
    {"lofi 68, 16th hats, pickup", 68, 4, Groove::BOOM_BAP, Hats::SIXTEENTHS, 0.0, true, 0.0, false},
    {"half-time 80, 16th hats", 80, 4, Groove::HALF_TIME, Hats::SIXTEENTHS, 0.0, false, 0.0, false},
    {"waltz 3/4 72, 16th hats", 72, 3, Groove::BACKBEAT, Hats::SIXTEENTHS, 0.0, false, 0.0, false},
    {"trap 75, 16th hats", 75, 4, Groove::HALF_TIME, Hats::SIXTEENTHS, 0.0, false, 0.2, false},
};

// Beat F-measure: detections matched one to one with true beats within the tolerance.
double f_measure(const std::vector<double>& detected, const std::vector<double>& truth, double tolerance)
{
    if (detected.empty() || truth.empty())
    {
        return 0.0;
    }
    std::vector<bool> used(truth.size(), false);
    std::size_t hits = 0;
    for (const double beat : detected)
    {
        for (std::size_t i = 0; i < truth.size(); ++i)
        {
            if (!used[i] && std::abs(truth[i] - beat) <= tolerance)
            {
                used[i] = true;
                ++hits;
                break;
            }
        }
    }
    const double precision = static_cast<double>(hits) / static_cast<double>(detected.size());
    const double recall = static_cast<double>(hits) / static_cast<double>(truth.size());
    return hits == 0 ? 0.0 : 2.0 * precision * recall / (precision + recall);
}

bool within(double detected, double truth, double share)
{
    return std::abs(detected - truth) <= share * truth;
}

bool within_octaves(double detected, double truth, double share)
{
    constexpr std::array<double, 3> levels{0.5, 1.0, 2.0};
    return std::any_of(levels.begin(), levels.end(),
                       [&](double ratio) { return within(detected, ratio * truth, share); });
}

struct Totals
{
    int songs = 0;
    int tempo = 0;
    int tempo_octaves = 0;
    double f_sum = 0.0;
    int beat_one = 0;
    int meter = 0;
};

void evaluate(const ferrow::fixtures::RecordLikeSong& song, Totals& totals)
{
    const ferrow::fixtures::TempDir dir;
    const auto files = ferrow::fixtures::write_song(dir.path() / "Song", song.spec(16));
    const auto analysis =
        ferrow::bpm_detection::analyze_rhythm(ferrow::discovery::discover_project(files.folder));
    const auto& result = analysis.result;

    const bool tempo = within(result.bpm, song.bpm, 0.01);
    const bool octaves = within_octaves(result.bpm, song.bpm, 0.04);
    const double f = f_measure(result.beat_times, files.truth.beat_times, 0.07);
    const auto& bars = files.truth.bar_downbeat_times;
    const bool beat_one = std::any_of(
        bars.begin(), bars.end(), [&](double bar) { return std::abs(bar - result.downbeat_time) <= 0.07; });
    const std::string meter = result.time_signature;
    const bool meter_right = meter == song.time_signature();
    fmt::print("| {:<31} | {:>6.1f} | {:>7.2f} | {:^5} | {:^5} | {:.2f} | {:^6} | {:>4} {:^3} |\n", song.name,
               song.bpm, result.bpm, tempo ? "yes" : "no", octaves ? "yes" : "no", f, beat_one ? "yes" : "no",
               meter, meter_right ? "ok" : "x");
    ++totals.songs;
    totals.tempo += tempo ? 1 : 0;
    totals.tempo_octaves += octaves ? 1 : 0;
    totals.f_sum += f;
    totals.beat_one += beat_one ? 1 : 0;
    totals.meter += meter_right ? 1 : 0;
}
} // namespace

int main()
{
    try
    {
        fmt::print("| {:<31} | {:>6} | {:>7} | {:^5} | {:^5} | {:>4} | {:^6} | {:^8} |\n", "song", "BPM",
                   "found", "1 %", "4 %x2", "F70", "beat 1", "meter");
        fmt::print("|{:-<33}|{:-<8}|{:-<9}|{:-<7}|{:-<7}|{:-<6}|{:-<8}|{:-<10}|\n", "", "", "", "", "", "",
                   "", "");
        Totals totals;
        for (const auto& song : songs)
        {
            evaluate(song, totals);
        }
        fmt::print("| {:<31} | {:>6} | {:>7} | {:>2}/{:<2} | {:>2}/{:<2} | {:.2f} | {:>2}/{:<2}  | "
                   "{:>2}/{:<2}    |\n",
                   "total", "", "", totals.tempo, totals.songs, totals.tempo_octaves, totals.songs,
                   totals.f_sum / totals.songs, totals.beat_one, totals.songs, totals.meter, totals.songs);
        return 0;
    }
    catch (const std::exception& error)
    {
        fmt::print(stderr, "ferrow-grid-evaluation: {}\n", error.what());
        return 1;
    }
}

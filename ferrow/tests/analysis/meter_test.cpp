// The bar length from the accents of the beats and from the MIDI files' time signature.
#include "analysis/meter.hpp"

#include <gtest/gtest.h>

namespace ferrow::meter
{
namespace
{
// `bars` repetitions of one bar's accents.
std::vector<double> repeated(const std::vector<double>& bar, int bars)
{
    std::vector<double> series;
    for (int i = 0; i < bars; ++i)
    {
        series.insert(series.end(), bar.begin(), bar.end());
    }
    return series;
}

TEST(BeatsPerBarOfAccents, ReadsTheBarFromWhereTheAccentsRepeat)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<double>> series;
        std::size_t beats_per_bar;
    };
    const std::vector<Case> cases{
        {"kick on 1 of 4", {repeated({1.0, 0.1, 0.2, 0.1}, 8)}, 4},
        // Kicks on 1 and 3 alone look like bars of two; the chord changing once a bar says four.
        {"kicks on 1 and 3, chords a bar",
         {repeated({1.0, 0.1, 1.0, 0.1}, 8), repeated({0.8, 0.0, 0.1, 0.0}, 8)},
         4},
        {"waltz", {repeated({1.0, 0.2, 0.2}, 10), repeated({0.9, 0.05, 0.05}, 10)}, 3},
        {"waltz kick alone", {repeated({1.0, 0.3, 0.3}, 10)}, 3},
        {"march", {repeated({1.0, 0.2}, 16), repeated({0.7, 0.1}, 16)}, 2},
        // Chords that change by different amounts still make bars of two.
        {"march, uneven changes", {repeated({1.0, 0.2}, 16), repeated({0.9, 0.1, 0.5, 0.1}, 8)}, 2},
        {"kicks on 1 and 3 alone", {repeated({1.0, 0.1}, 16)}, 4},
        {"no accents", {std::vector<double>(32, 1.0)}, 4},
        {"silent series adds nothing", {repeated({1.0, 0.1, 0.1}, 10), std::vector<double>(30, 0.0)}, 3},
        {"too short to tell", {repeated({1.0, 0.1, 0.1}, 5)}, 4},
        {"nothing", {}, 4},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(beats_per_bar_of_accents(c.series), c.beats_per_bar) << c.name;
    }
}

midi::MidiFile file_in(int numerator, int denominator, double bpm)
{
    midi::MidiFile file;
    file.time_signatures = {{numerator, denominator, 0.0}};
    file.tempo_changes = {midi::TempoChange::from_bpm(0, bpm)};
    return file;
}

// The files' tempo counts quarter notes; the felt beat of 6/8 and 12/8 is a dotted quarter.
TEST(MeterOfMidi, TrustsKnownMetersAtTheFeltBeatsTempo)
{
    struct Case
    {
        const char* name;
        std::vector<midi::MidiFile> files;
        double felt_bpm;
        std::optional<Meter> meter;
    };
    midi::MidiFile without_signature = file_in(3, 4, 100.0);
    without_signature.time_signatures.clear();
    const std::vector<Case> cases{
        {"3/4", {file_in(3, 4, 100.0)}, 100.5, Meter{3, false}},
        {"2/4", {file_in(2, 4, 100.0)}, 100.0, Meter{2, false}},
        {"4/4", {file_in(4, 4, 100.0)}, 100.0, Meter{4, false}},
        {"6/8 felt in dotted quarters", {file_in(6, 8, 84.0)}, 56.0, Meter{2, true}},
        {"12/8 felt in dotted quarters", {file_in(12, 8, 90.0)}, 60.3, Meter{4, true}},
        {"6/8 against a grid of quarters", {file_in(6, 8, 84.0)}, 84.0, std::nullopt},
        {"3/4 against two thirds of its tempo", {file_in(3, 4, 84.0)}, 56.0, std::nullopt},
        {"5/4 is beyond the grid", {file_in(5, 4, 100.0)}, 100.0, std::nullopt},
        {"9/8 is beyond the grid", {file_in(9, 8, 90.0)}, 60.0, std::nullopt},
        {"audio at double tempo", {file_in(3, 4, 100.0)}, 200.0, std::nullopt},
        {"no time signature", {without_signature}, 100.0, std::nullopt},
        {"no files", {}, 100.0, std::nullopt},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(meter_of_midi(c.files, c.felt_bpm), c.meter) << c.name;
    }
}

TEST(FeltMeter, CompoundBeatsMakeSixOrTwelveEighths)
{
    struct Case
    {
        std::size_t beats;
        bool compound_beats;
        const char* text;
    };
    const Case cases[] = {{2, true, "6/8"},  {4, true, "12/8"}, {3, true, "3/4"},
                          {2, false, "2/4"}, {3, false, "3/4"}, {4, false, "4/4"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(models::time_signature_text(felt_meter(c.beats, c.compound_beats)), c.text) << c.text;
    }
}

} // namespace
} // namespace ferrow::meter

#include "benchmark_song.hpp"

#include "fixtures/song_forms.hpp"
#include "fixtures/stem_copies.hpp"

#include <algorithm>
#include <cmath>

namespace ferrow::floor_benchmark
{
namespace
{

constexpr double bpm = 120.0;
constexpr int intro_bars = 4;
constexpr int section_bars = 8;

std::vector<fixtures::FormPart> verses_and_choruses(int bars)
{
    std::vector<fixtures::FormPart> form{{"intro", std::min(intro_bars, bars)}};
    for (int played = form.front().bars; played < bars; played += section_bars)
    {
        const bool chorus = form.size() % 2 == 0;
        form.push_back({chorus ? "chorus" : "verse", std::min(section_bars, bars - played)});
    }
    return form;
}

} // namespace

fixtures::SongSpec benchmark_song(double seconds)
{
    const int bars = std::max(1, static_cast<int>(std::lround(seconds * bpm / (60.0 * 4))));
    fixtures::SongSpec spec =
        fixtures::song_in_form(bpm, fixtures::Groove::BACKBEAT, verses_and_choruses(bars));
    spec.title = "Floor Song";
    spec.sample_rate = 44100;
    spec.format = fixtures::SampleFormat::PCM_24;
    return spec;
}

void write_benchmark_song(const std::filesystem::path& folder, double seconds)
{
    fixtures::SongFiles song = fixtures::write_song(folder, benchmark_song(seconds));
    fixtures::add_stem_copies(song);
}

} // namespace ferrow::floor_benchmark

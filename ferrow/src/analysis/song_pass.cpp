#include "analysis/song_pass.hpp"

#include "analysis/bpm_detection.hpp"
#include "analysis/sound_start.hpp"
#include "dsp/audio_stream.hpp"
#include "dsp/parallel_each.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace ferrow::bpm_detection
{
namespace
{

// The full mix read for its sound start and its pitch signal at once.
std::optional<double> read_full_mix(const std::filesystem::path& path,
                                    std::optional<downbeat::PitchSignal>& pitch)
{
    dsp::MonoBlocks blocks(path);
    dsp::FrameRmsStream rms = sound_start_frames();
    downbeat::PitchSignal signal(blocks.sample_rate());
    for (auto block = blocks.next(); !block.empty(); block = blocks.next())
    {
        rms.push(block);
        signal.push(block);
    }
    signal.finish();
    pitch = std::move(signal);
    return sound_start_of_frames(rms.finish(), blocks.sample_rate());
}

// The rhythm source and the full mix cost several times a plain scan (a spectrum or a pitch signal
// besides the levels), so they start first: the pass ends with its longest read, not after it.
std::vector<std::size_t> longest_reads_first(const std::vector<ReadFile>& files,
                                             const std::filesystem::path& rhythm_source,
                                             const std::filesystem::path& mix)
{
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto rank = [&](std::size_t i) {
        return files[i].path == rhythm_source ? 0 : files[i].path == mix ? 1 : 2;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
    return order;
}

} // namespace

std::optional<double> SongPass::earliest_sound_start() const
{
    std::optional<double> earliest;
    for (const ReadFile& file : files)
    {
        if (file.failure)
        {
            return std::nullopt;
        }
        if (file.sound_start && (!earliest || *file.sound_start < *earliest))
        {
            earliest = file.sound_start;
        }
    }
    return earliest;
}

SongPass read_song(const models::ProjectInventory& inventory, bool every_file, bool detect_downbeat)
{
    SongPass pass;
    const auto source = select_rhythm_source(inventory);
    pass.rhythm_source_path = source ? source->path : std::filesystem::path{};
    const std::filesystem::path mix = inventory.full_mix ? inventory.full_mix->path : std::filesystem::path{};
    const auto wanted = [&](const std::filesystem::path& path)
    { return every_file || path == pass.rhythm_source_path || (detect_downbeat && path == mix); };
    for (const auto& stem : inventory.stems)
    {
        if (wanted(stem.path))
        {
            pass.files.push_back({stem.path, std::nullopt, nullptr});
        }
    }
    if (inventory.full_mix && wanted(mix))
    {
        pass.files.push_back({mix, std::nullopt, nullptr});
    }
    const std::vector<std::size_t> order = longest_reads_first(pass.files, pass.rhythm_source_path, mix);
    dsp::parallel_each(order.size(), dsp::file_workers(),
                       [&](std::size_t k)
                       {
                           ReadFile& file = pass.files[order[k]];
                           try
                           {
                               if (file.path == pass.rhythm_source_path)
                               {
                                   pass.rhythm_source = stream_source_signal(file.path, file.path == mix);
                                   file.sound_start = pass.rhythm_source->sound_start;
                               }
                               else if (file.path == mix && detect_downbeat)
                               {
                                   file.sound_start = read_full_mix(file.path, pass.full_mix);
                               }
                               else
                               {
                                   file.sound_start = scan_sound_start(file.path);
                               }
                           }
                           catch (const std::exception&)
                           {
                               file.failure = std::current_exception();
                           }
                       });
    return pass;
}

} // namespace ferrow::bpm_detection

#include "pipeline/audio_conversions.hpp"

#include "dsp/parallel_each.hpp"
#include "files/output_error.hpp"
#include "pipeline/output_names.hpp"

#include <algorithm>

namespace ferrow::pipeline
{
namespace
{

// One output path per file, distinct even when two files ask for the same name.
std::vector<std::filesystem::path> output_paths(const std::vector<const models::DiscoveredFile*>& files,
                                                const std::filesystem::path& stems_dir)
{
    std::vector<std::string> names;
    for (const models::DiscoveredFile* file : files)
    {
        names.push_back(audio_processing::generate_output_filename(*file));
    }
    std::vector<std::filesystem::path> paths;
    for (const std::string& name : distinct_file_names(names))
    {
        paths.push_back(stems_dir / name);
    }
    return paths;
}

} // namespace

std::vector<const models::DiscoveredFile*> audio_in_order(const models::ProjectInventory& inventory)
{
    std::vector<const models::DiscoveredFile*> files;
    if (inventory.full_mix)
    {
        files.push_back(&*inventory.full_mix);
    }
    for (const auto& stem : inventory.stems)
    {
        files.push_back(&stem);
    }
    return files;
}

AudioConversions::AudioConversions(const models::ProjectInventory& inventory,
                                   const config::TavrinPrepConfig& config, double trim_offset)
    : config_(config), trim_offset_(trim_offset), files_(audio_in_order(inventory)),
      paths_(output_paths(files_, config.stems_dir())), results_(files_.size()), turns_(dsp::file_workers())
{
    for (auto& result : results_)
    {
        taken_.push_back(result.get_future());
    }
    // Twice the conversions at once: as many files again may be syncing.
    for (std::size_t w = 0; w < std::min(files_.size(), 2 * dsp::file_workers()); ++w)
    {
        workers_.push_back(std::async(std::launch::async, [this] { work(); }));
    }
}

audio_processing::ProcessedAudio AudioConversions::take(std::size_t index)
{
    return taken_.at(index).get();
}

std::exception_ptr AudioConversions::location_fault(std::exception_ptr fault)
{
    const std::lock_guard lock(fault_mutex_);
    if (!location_fault_)
    {
        location_fault_ = std::move(fault);
    }
    return location_fault_;
}

void AudioConversions::work()
{
    for (std::size_t i = next_++; i < files_.size(); i = next_++)
    {
        ConversionTurns::Turn turn = turns_.take(i);
        if (const std::exception_ptr fault = location_fault())
        {
            results_[i].set_exception(fault);
            continue;
        }
        try
        {
            results_[i].set_value(audio_processing::process_audio_file(*files_[i], paths_[i], trim_offset_,
                                                                       config_, [&turn] { turn.end(); }));
        }
        catch (const files::OutputLocationError&)
        {
            // No later file could be written either.
            location_fault(std::current_exception());
            results_[i].set_exception(std::current_exception());
        }
        catch (...)
        {
            results_[i].set_exception(std::current_exception());
        }
    }
}

} // namespace ferrow::pipeline

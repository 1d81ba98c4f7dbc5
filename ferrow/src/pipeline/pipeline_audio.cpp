// Step 5: every audio file written in the target format, the full mix first. The ffmpeg runs of
// several files overlap (one per core), while events, console lines and manifest entries still
// come from the calling thread in inventory order.
#include "audio/audio_processing.hpp"
#include "console/console.hpp"
#include "console/spinner.hpp"
#include "files/output_error.hpp"
#include "pipeline/output_names.hpp"
#include "pipeline/pipeline_run.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

namespace ferrow::pipeline
{
namespace
{

using progress::StepStatus;

// One conversion in flight. The file pointer refers into the run's inventory, which must stay
// unchanged until the result is collected.
struct AudioJob
{
    const models::DiscoveredFile* file;
    std::future<audio_processing::ProcessedAudio> result;
};

// Converting one file keeps about one core busy.
std::size_t parallel_runs()
{
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound: 0 gives
    // 1 run, 2 gives 2, 16 gives 4.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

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

// One output path per file, distinct even when two files ask for the same name.
std::vector<std::filesystem::path> output_paths(const std::vector<const models::DiscoveredFile*>& files,
                                                const std::filesystem::path& stems_dir)
{
    // Names and paths keep the order and count of the files, so paths[i] belongs to files[i].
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

AudioJob start(PipelineRun& run, const models::DiscoveredFile& file, const std::filesystem::path& output_path)
{
    run.report("audio", StepStatus::RUNNING, file.path.filename().string());
    // The explicit async policy forces a thread; the default policy may defer the work until get()
    // and so run the files one by one. The worker reads only the trim offset and the config from
    // the run, while the calling thread changes the manifest, so the two don't touch the same
    // member. The output path is captured by value because the caller's reference need not outlive
    // this call.
    return {&file, std::async(std::launch::async,
                              [&run, &file, output_path] {
                                  return audio_processing::process_audio_file(file, output_path,
                                                                              run.trim_offset, run.config);
                              })};
}

void finish(PipelineRun& run, AudioJob& job)
{
    const std::string name = job.file->path.filename().string();
    try
    {
        audio_processing::ProcessedAudio processed;
        {
            const console::Spinner spinner(fmt::format("Processing {}...", name));
            // Blocks until this file is done and rethrows here whatever the worker threw, so
            // failures are handled on the calling thread. A failed file gets a warning and no
            // manifest entry.
            processed = job.result.get();
        }
        if (run.config.verbose)
        {
            for (const auto& step : processed.steps)
            {
                console::print_line("    " + step);
            }
        }
        // The steps are moved out, so the verbose listing has to come before this.
        run.manifest.stems.push_back(
            {processed.output_path, job.file->stem_type, false, std::move(processed.steps)});
    }
    catch (const files::OutputLocationError&)
    {
        throw; // no later file could be written either
    }
    catch (const std::exception& error)
    {
        const std::string failure = fmt::format("Failed to process {}: {}", name, error.what());
        console::print_warning(failure, 2);
        run.add_warning(failure);
    }
}

} // namespace

void process_audio(PipelineRun& run)
{
    run.report("audio", StepStatus::RUNNING);
    console::print_heading("Step 5:", "Processing audio files...");
    const std::vector<const models::DiscoveredFile*> files = audio_in_order(run.inventory);
    const std::vector<std::filesystem::path> paths = output_paths(files, run.config.stems_dir());
    std::deque<AudioJob> running;
    for (std::size_t index = 0; index < files.size(); ++index)
    {
        // Waits for the oldest job, even if a newer one is done, which keeps the manifest in
        // inventory order. With 6 files and 4 runs, files 0 to 3 start at once, file 4 starts
        // after 0 is finished and file 5 after 1; the last loop collects 2 to 5.
        if (running.size() >= parallel_runs())
        {
            finish(run, running.front());
            running.pop_front();
        }
        running.push_back(start(run, *files[index], paths[index]));
    }
    // If finish throws, destroying the deque still waits for the remaining workers, because a
    // future from std::async blocks in its destructor. Their references into the run therefore
    // stay valid.
    for (AudioJob& job : running)
    {
        finish(run, job);
    }
    run.report("audio", StepStatus::DONE);
}

} // namespace ferrow::pipeline

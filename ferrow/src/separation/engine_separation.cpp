/*
 * Takes one separation through a fixed order of scratch folder, engine run, check for finished
 * files and move, so that nothing is moved unless the steps before it succeeded.
 */
#include "separation/engine_separation.hpp"

#include "separation/engine_run.hpp"

#include <stdexcept>

namespace ferrow::separation
{

std::vector<std::filesystem::path> separate_through_scratch(const EngineCall& call,
                                                            const std::filesystem::path& input,
                                                            const std::filesystem::path& output_folder,
                                                            bool verbose)
{
    // Held in a named variable to the end of the function, since the finished files lie inside it
    // until they are moved.
    const ScratchFolder scratch(output_folder);
    run_engine(call.engine, call.arguments(scratch.path()), "Separating " + input.filename().string() + "...",
               verbose);
    const std::vector<NamedFile> finished = call.finished_files(scratch.path());
    // An exit status of 0 is not enough: a run that left no files is a failure too.
    if (finished.empty())
    {
        throw std::runtime_error(std::string(call.engine) + " finished without writing any stems");
    }
    return move_into_folder(finished, output_folder);
}

} // namespace ferrow::separation

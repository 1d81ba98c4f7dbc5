#include "cli/cli.hpp"

#include "cli/cli_command.hpp"
#include "console/console.hpp"
#include "files/output_error.hpp"
#include "files/run_footprint.hpp"

#include <exception>
#include <vector>

namespace ferrow::cli
{
namespace
{

void print_error(const std::string& message)
{
    // The same sink is asked about colour and then written to, so styling follows standard error
    // even when standard output goes elsewhere.
    static console::StreamSink standard_error(stderr);
    standard_error.write(
        console::render({{"Error: " + message, console::Style::red}}, console::uses_colour(standard_error)) +
        "\n");
}

// A command whose output location fails takes back what it created before the failure, so the song
// folder is left as it was found; the error then ends the program like any other.
int run_taking_back_on_output_fault(const Command& command)
{
    // Built before the command starts, so that it spans everything the command creates.
    files::RunFootprint footprint;
    try
    {
        return command.run();
    }
    catch (const files::OutputLocationError&)
    {
        footprint.take_back();
        throw;
    }
}

} // namespace

int run(int argc, char** argv)
{
    CLI::App program{"Tavrin AI export preprocessor for Ableton Live", "ferrow"};
    program.require_subcommand(0, 1);
    program.set_version_flag("--version", std::string("ferrow ") + FERROW_VERSION);
    const std::vector<Command> commands = {add_analyze_command(program),
                                           add_process_command(program),
                                           add_separate_command(program),
                                           add_report_command(program),
                                           add_choose_stems_command(program),
                                           add_choose_grid_anchor_command(program),
                                           add_detect_sections_command(program),
                                           add_repair_midi_command(program),
                                           add_requantize_midi_command(program),
                                           add_reseparate_command(program),
                                           add_export_als_command(program),
                                           add_export_sampler_command(program),
                                           add_tui_command(program)};
    try
    {
        program.parse(argc, argv);
    }
    catch (const CLI::ParseError& error)
    {
        return program.exit(error);
    }
    try
    {
        for (const Command& command : commands)
        {
            if (command.app->parsed())
            {
                return run_taking_back_on_output_fault(command);
            }
        }
        console::output().write(program.help());
        return 0;
    }
    catch (const std::exception& error)
    {
        print_error(error.what());
        return 1;
    }
}

} // namespace ferrow::cli

// Stands in for the separation engines, which these machines do not have. Installed (as a link)
// under the name "demucs" or "audio-separator", it parses that engine's command line the way the
// engine does, prints progress the way it does and writes one WAV file per source where it would
// (each a copy of the input's audio, so a test can tell which input was separated).
//
// Environment: STAND_IN_FAIL=<status> fails after writing one source; STAND_IN_CUT_SHORT=1 ends
// with status 0 but leaves the last source as a full disk would (its header's sizes never filled
// in); STAND_IN_HELP_STATUS=<status>
// is the exit status of `--help`; STAND_IN_LOG=<file> gets one line per separation run, its
// arguments joined by tabs.
#include "fixtures/wav_file.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;
using ferrow::fixtures::AudioData;

// An unset or empty variable gives the fallback. Text that does not start with a number becomes 0
// through atoi, whatever the fallback is.
int environment_status(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

void log_run(const Arguments& arguments)
{
    if (const char* log = std::getenv("STAND_IN_LOG"))
    {
        // Appending lets several runs share one log, one line each in the order they ran.
        std::ofstream out(log, std::ios::app);
        for (std::size_t i = 0; i < arguments.size(); ++i)
        {
            // The tab goes before every argument but the first. Index 0 is the program as it was
            // called, so a log line starts with that and not with the first option.
            out << (i ? "\t" : "") << arguments[i];
        }
        out << '\n';
    }
}

int usage_error(const std::string& program, const std::string& message)
{
    std::cerr << "usage: " << program << " [options] ...\n" << program << ": error: " << message << '\n';
    // Status 2 is what Python's argparse uses for a bad command line, which keeps usage errors
    // apart from the status 1 of a failed separation.
    return 2;
}

void print_progress_bar()
{
    for (const char* step :
         {"  0%|          | 0.0/5.85", " 50%|#####     | 2.9/5.85", "100%|##########| 5.85/5.85"})
    {
        // Each step ends in a carriage return, so the whole bar stays on one terminal line and a
        // reader that splits at newlines alone would get it in one piece. The newline after the
        // loop closes it.
        std::cerr << step << " [00:01<00:00, 4.2seconds/s]\r" << std::flush;
    }
    std::cerr << '\n';
}

int fail_like_python(int status)
{
    std::cerr << "Traceback (most recent call last):\n"
              << "  File \"separate.py\", line 1, in main\n"
              << "RuntimeError: stand-in failure\n";
    // Hands the status back so that callers can return it straight up to main, where it becomes
    // the exit status.
    return status;
}

// Writes each source in turn, a little apart as a real engine's writes are.
int write_sources(const fs::path& input, const std::vector<fs::path>& outputs)
{
    const AudioData audio = ferrow::fixtures::read_audio(input);
    for (const fs::path& output : outputs)
    {
        fs::create_directories(output.parent_path());
        ferrow::fixtures::write_wav(output, audio, ferrow::fixtures::SampleFormat::FLOAT);
        if (const int status = environment_status("STAND_IN_FAIL", 0))
        {
            return fail_like_python(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (environment_status("STAND_IN_CUT_SHORT", 0) != 0 && !outputs.empty())
    {
        std::fstream last(outputs.back(), std::ios::in | std::ios::out | std::ios::binary);
        last.seekp(4);
        last.write("\xFF\xFF\xFF\xFF", 4);
    }
    return 0;
}

// The order of the names is the order in which the files get written. An empty list means the
// model is unknown, which the caller reports as an error.
std::vector<std::string> demucs_sources(const std::string& model)
{
    if (model == "htdemucs_6s")
        return {"drums", "bass", "other", "vocals", "guitar", "piano"};
    if (model == "htdemucs" || model == "htdemucs_ft")
        return {"drums", "bass", "other", "vocals"};
    if (model == "custom_pair")
        return {"vocals", "accompaniment"}; // a model of our own, in an order of its own
    return {};
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // placeholder is not expanded again and the loop ends. The placeholder must not be empty, as
    // an empty one matches everywhere.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
    }
    return text;
}

int demucs(const Arguments& arguments)
{
    // The map holds the defaults and is also the list of accepted options that take a value: an
    // argument found among its keys consumes the next one, and other arguments starting with a
    // dash are refused.
    std::map<std::string, std::string> options{{"-n", "htdemucs"},
                                               {"--shifts", "1"},
                                               {"--overlap", "0.25"},
                                               {"-o", "separated"},
                                               {"--filename", "{track}/{stem}.{ext}"}};
    std::vector<fs::path> tracks;
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // Help is answered as soon as it is reached, before the run is logged, so availability
        // checks do not show up in STAND_IN_LOG.
        if (argument == "-h" || argument == "--help")
        {
            std::cout << "usage: demucs [-h] [-n NAME] [-o OUT] [--filename FILENAME] tracks [tracks ...]\n";
            return environment_status("STAND_IN_HELP_STATUS", 0);
        }
        if (options.contains(argument))
        {
            // Steps on to the option's value. When the option is the last argument there is none,
            // and the check stops the read past the end.
            if (++i == arguments.size())
                return usage_error("demucs", "argument " + argument + ": expected one argument");
            options[argument] = arguments[i];
        }
        else if (argument.starts_with("-"))
        {
            return usage_error("demucs", "unrecognized arguments: " + argument);
        }
        else
        {
            tracks.emplace_back(argument);
        }
    }
    if (tracks.empty())
        return usage_error("demucs", "the following arguments are required: tracks");
    // Logged once the command line has parsed, so usage errors leave no line, while a run with an
    // unknown model does.
    log_run(arguments);
    const std::vector<std::string> sources = demucs_sources(options["-n"]);
    if (sources.empty())
    {
        std::cerr << "FATAL: Model " << options["-n"] << " not found.\n";
        return 1;
    }
    const fs::path folder = fs::path(options["-o"]) / options["-n"];
    std::cout << "Selected model is a bag of 1 models. You will see that many progress bars per track.\n"
              << "Separated tracks will be stored in " << folder.string() << '\n';
    for (const fs::path& track : tracks)
    {
        std::cout << "Separating track " << track.string() << '\n' << std::flush;
        print_progress_bar();
        std::vector<fs::path> outputs;
        for (const std::string& source : sources)
        {
            // The track name goes in last, so a track whose own name contains "{stem}" or "{ext}"
            // keeps it unchanged. With the defaults, song.wav and drums give
            // separated/htdemucs/song/drums.wav.
            std::string name = replace_all(options["--filename"], "{stem}", source);
            name = replace_all(name, "{ext}", "wav");
            name = replace_all(name, "{track}", track.stem().string());
            outputs.push_back(folder / name);
        }
        // The first failing track ends the run, and later tracks are not started.
        if (const int status = write_sources(track, outputs))
            return status;
    }
    return 0;
}

// Parses its arguments as demucs does, but writes straight into the output folder and tells the
// files apart by name alone.
int audio_separator(const Arguments& arguments)
{
    std::map<std::string, std::string> options{
        {"--model_filename", "model_bs_roformer_ep_317_sdr_12.9755.ckpt"},
        {"--output_format", "FLAC"},
        {"--output_dir", "."}};
    std::vector<fs::path> files;
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument == "-h" || argument == "--help")
        {
            std::cout << "usage: audio-separator [-h] [--model_filename MODEL_FILENAME] [--output_format "
                         "OUTPUT_FORMAT] [--output_dir OUTPUT_DIR] [audio_files ...]\n";
            return environment_status("STAND_IN_HELP_STATUS", 0);
        }
        if (options.contains(argument))
        {
            if (++i == arguments.size())
                return usage_error("audio-separator", "argument " + argument + ": expected one argument");
            options[argument] = arguments[i];
        }
        else if (argument.starts_with("-"))
        {
            return usage_error("audio-separator", "unrecognized arguments: " + argument);
        }
        else
        {
            files.emplace_back(argument);
        }
    }
    if (files.empty())
        return usage_error("audio-separator", "the following arguments are required: audio_files");
    log_run(arguments);
    // One model is known, the default. Another name fails with status 1 after the run has been
    // logged.
    if (options["--model_filename"] != "model_bs_roformer_ep_317_sdr_12.9755.ckpt")
    {
        std::cerr << "ValueError: Model file " << options["--model_filename"]
                  << " not found in supported model files\n";
        return 1;
    }
    // The comparison is exact, so "wav" in lower case also ends up with the flac extension.
    const std::string extension = options["--output_format"] == "WAV" ? "wav" : "flac";
    // Only the part from the last dot is dropped, so the dot inside 12.9755 stays and just ".ckpt"
    // goes.
    const std::string model = fs::path(options["--model_filename"]).stem().string();
    std::cout << "INFO - Loading model " << options["--model_filename"] << "...\n" << std::flush;
    for (const fs::path& file : files)
    {
        print_progress_bar();
        std::vector<fs::path> outputs;
        for (const char* source : {"Vocals", "Instrumental"})
        {
            // For song.wav with WAV output, the first name is
            // song_(Vocals)_model_bs_roformer_ep_317_sdr_12.9755.wav.
            outputs.push_back(fs::path(options["--output_dir"]) /
                              (file.stem().string() + "_(" + source + ")_" + model + "." + extension));
        }
        if (const int status = write_sources(file, outputs))
            return status;
    }
    std::cout << "INFO - Separation complete!\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const Arguments arguments(argv, argv + argc);
    // The name the program was called by picks the engine, so one binary serves both through
    // links. Folders in front of the name do not matter.
    const std::string name = fs::path(arguments.at(0)).filename().string();
    try
    {
        if (name == "demucs")
            return demucs(arguments);
        if (name == "audio-separator")
            return audio_separator(arguments);
        std::cerr << "engine stand-in: install me as demucs or audio-separator, not " << name << '\n';
        return 2;
    }
    catch (const std::exception& error)
    {
        // Exceptions thrown while reading the input or writing the sources end here as a message
        // and status 1, rather than aborting the process, which a caller would see as a signal.
        std::cerr << "Error: " << error.what() << '\n';
        return 1;
    }
}

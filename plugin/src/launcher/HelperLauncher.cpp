#include "launcher/HelperLauncher.h"

namespace HelperLauncher
{
namespace
{
constexpr int outputCharactersShown = 800;
constexpr int pollIntervalMs = 100;

juce::File firstInstalledHelper(const juce::Array<juce::File>& installed)
{
    for (const auto& candidate : installed)
        if (candidate.existsAsFile())
            return candidate;
    return {};
}

// Each read returns once the helper closes its output, so its pipe is drained all along and never
// fills up; the pause keeps the loop from spinning between the output closing and the helper ending.
juce::String readOutputUntilEnd(juce::ChildProcess& child)
{
    juce::String output;
    while (child.isRunning())
    {
        output += child.readAllProcessOutput();
        juce::Thread::sleep(pollIntervalMs);
    }
    return output + child.readAllProcessOutput();
}

bool runHelper(const juce::File& helper, const juce::File& songFolder, const juce::String& cannotStartMessage,
               juce::String& error)
{
    juce::ChildProcess child;
    // JUCE reports a program that fails to execute as a child that exits, so an unusable file is
    // caught here, where the right message is still known.
    const auto started = HelperPlaces::isExecutableFile(helper) &&
                         child.start({helper.getFullPathName(), "export-sampler",
                                      songFolder.getFullPathName(), "--process-first"},
                                     juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    if (!started)
    {
        error = cannotStartMessage;
        return false;
    }

    const auto output = readOutputUntilEnd(child);
    const auto exitStatus = static_cast<int>(child.getExitCode());
    if (exitStatus != 0)
    {
        error = exportFailedMessage(exitStatus, output);
        return false;
    }
    if (!resolveManifestForSource(songFolder).existsAsFile())
    {
        error = "Sampler export completed but no sampler manifest was created.";
        return false;
    }
    return true;
}
} // namespace

juce::File resolveManifestForSource(const juce::File& source)
{
    if (!source.isDirectory())
        return source;
    // The package's own folder, then the package the helper writes inside a song folder.
    for (const auto* relative :
         {"tavrin_sampler_manifest.json", "processed/sampler/tavrin_sampler_manifest.json"})
    {
        const auto manifest = source.getChildFile(relative);
        if (manifest.existsAsFile())
            return manifest;
    }
    return source;
}

bool runSamplerExport(const juce::File& songFolder, const HelperPlaces::Places& places, juce::String& error)
{
    const auto installed = firstInstalledHelper(places.installed);
    if (installed != juce::File())
        return runHelper(installed, songFolder, "Could not start bundled sampler export helper.", error);

    if (!places.development.exists())
    {
        error = "Could not find the ferrow helper: " + places.development.getFullPathName();
        return false;
    }
    return runHelper(places.development, songFolder, "Could not start sampler export helper.", error);
}

juce::String exportFailedMessage(int exitStatus, const juce::String& output)
{
    return "Sampler export failed (" + juce::String(exitStatus) +
           "): " + output.trim().substring(0, outputCharactersShown);
}
} // namespace HelperLauncher

#include "launcher/HelperLauncher.h"

#include <sys/stat.h>

namespace HelperLauncher
{
namespace
{
constexpr int outputCharactersShown = 800;
const juce::String errorPrefix = "Error: ";

juce::File firstInstalledHelper(const juce::Array<juce::File>& installed)
{
    for (const auto& candidate : installed)
        if (candidate.existsAsFile())
            return candidate;
    return {};
}

// Which file a manifest path names: an export swaps a new package folder in, so its manifest is
// a new file even when the clock has not moved on.
struct FileIdentity
{
    bool exists = false;
    ino_t inode = 0;
    dev_t device = 0;
    timespec modified{};

    bool sameFileAs(const FileIdentity& other) const
    {
        return exists && other.exists && inode == other.inode && device == other.device &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileIdentity identityOf(const juce::File& file)
{
    struct stat info
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, info.st_ino, info.st_dev, info.st_mtim};
}

// Reads byte by byte through the pipe's own buffer, so each line is handed on as soon as the
// helper has written it, and the pipe is drained all along and never fills up.
juce::String readOutputUntilEnd(juce::ChildProcess& child, const ProgressCallback& onProgress)
{
    juce::MemoryOutputStream output;
    juce::MemoryOutputStream line;
    const auto finishLine = [&]
    {
        const auto progress = progressText(line.toString());
        if (progress.isNotEmpty() && onProgress)
            onProgress(progress);
        line.reset();
    };
    char byte = 0;
    while (child.readProcessOutput(&byte, 1) == 1)
    {
        output.writeByte(byte);
        if (byte == '\n' || byte == '\r')
            finishLine();
        else
            line.writeByte(byte);
    }
    finishLine();
    child.waitForProcessToFinish(-1);
    return output.toString();
}

juce::String noNewPackageMessage(const juce::File& manifest)
{
    return "Sampler export made no new package; the package of an earlier export in " +
           manifest.getParentDirectory().getFullPathName() + " was not loaded.";
}

bool runHelper(const juce::File& helper, const juce::File& songFolder, const juce::String& cannotStartMessage,
               juce::String& error, const ProgressCallback& onProgress)
{
    const auto expectedManifest = songFolder.getChildFile("processed/sampler/tavrin_sampler_manifest.json");
    const auto before = identityOf(expectedManifest);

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

    const auto output = readOutputUntilEnd(child, onProgress);
    const auto exitStatus = static_cast<int>(child.getExitCode());
    const auto after = identityOf(expectedManifest);
    const auto olderPackageLeft = after.sameFileAs(before);
    if (exitStatus != 0)
    {
        error = exportFailedMessage(exitStatus, output);
        if (olderPackageLeft)
            error << " The package of an earlier export in that folder was not loaded.";
        return false;
    }
    if (olderPackageLeft)
    {
        error = noNewPackageMessage(expectedManifest);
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

bool runSamplerExport(const juce::File& songFolder, const HelperPlaces::Places& places, juce::String& error,
                      const ProgressCallback& onProgress)
{
    const auto installed = firstInstalledHelper(places.installed);
    if (installed != juce::File())
        return runHelper(installed, songFolder, "Could not start bundled sampler export helper.", error,
                         onProgress);

    if (!places.development.exists())
    {
        error = "Could not find the ferrow helper: " + places.development.getFullPathName();
        return false;
    }
    return runHelper(places.development, songFolder, "Could not start sampler export helper.", error,
                     onProgress);
}

juce::String exportFailedMessage(int exitStatus, const juce::String& output)
{
    juce::StringArray errorLines;
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.trim().startsWith(errorPrefix))
            errorLines.add(line.trim());
    const auto said = errorLines.isEmpty() ? output : errorLines.joinIntoString(" ");
    return "Sampler export failed (" + juce::String(exitStatus) +
           "): " + said.trim().substring(0, outputCharactersShown);
}

juce::String progressText(const juce::String& outputLine)
{
    const auto line = outputLine.trim();
    return line.endsWith("...") && !line.startsWith(errorPrefix) ? line : juce::String();
}
} // namespace HelperLauncher

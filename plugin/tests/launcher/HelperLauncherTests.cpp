// The launcher runs stand-in helpers written by the tests: small shell scripts that print, exit or
// write a manifest the way the real ferrow would.
#include "PluginProcessor.h"
#include "TestPackageFiles.h"
#include "launcher/HelperLauncher.h"

#include <gtest/gtest.h>

using namespace TestPackageFiles;

namespace
{
const juce::String noManifest = "Sampler export completed but no sampler manifest was created.";

struct Run
{
    bool ok = false;
    juce::String error;
};

Run runExport(const juce::File& songFolder, const HelperPlaces::Places& places)
{
    Run run;
    run.error = "untouched";
    run.ok = HelperLauncher::runSamplerExport(songFolder, places, run.error);
    return run;
}
} // namespace

TEST(HelperLauncher, TurnsTheHelpersEndIntoAResult)
{
    struct Case
    {
        const char* what;
        juce::String body;
        juce::String expectedError;
    };
    TempFolder folder;
    const auto song = folder.file("Song With Spaces");
    ASSERT_TRUE(song.createDirectory());
    const std::vector<Case> cases = {
        {"status 2 after padded output", "printf '  boom\\n'; exit 2", "Sampler export failed (2): boom"},
        {"output cut after the 800th character of the trimmed text",
         "printf ' \\n'; head -c 799 /dev/zero | tr '\\0' a; printf 'bccc\\n'; exit 1",
         "Sampler export failed (1): " + juce::String::repeatedString("a", 799) + "b"},
        {"more output than a pipe holds is read while the helper runs",
         "head -c 300000 /dev/zero | tr '\\0' x; exit 4",
         "Sampler export failed (4): " + juce::String::repeatedString("x", 800)},
        {"four arguments and no shell between", "echo \"$#|$1|$2|$3\"; exit 3",
         "Sampler export failed (3): 3|export-sampler|" + song.getFullPathName() + "|--process-first"},
        {"the error sentence, not the progress before it",
         "echo 'Step 1: Discovering files...'; echo 'Error: No audio files found in x.' >&2; exit 1",
         "Sampler export failed (1): Error: No audio files found in x."},
        {"status 0 without a manifest", "exit 0", noManifest},
        // A helper killed by a signal has no exit status; with no manifest the message still fits.
        {"ended by a signal", "kill -9 $$", noManifest},
        {"status 0 with a manifest in the song's package folder",
         "mkdir -p \"$2/processed/sampler\" && echo '{}' > "
         "\"$2/processed/sampler/tavrin_sampler_manifest.json\"",
         "untouched"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& test = cases[i];
        song.getChildFile("processed").deleteRecursively();
        const auto helper = writeScript(folder.file("helper" + juce::String(i)), test.body);
        const auto run = runExport(song, {{helper}, {}});
        EXPECT_EQ(run.ok, test.expectedError == "untouched") << test.what;
        EXPECT_EQ(run.error, test.expectedError) << test.what;
    }
}

// A folder exported before holds the manifest of that run; only a manifest this run wrote counts.
TEST(HelperLauncher, TellsAnEarlierPackageFromANewOne)
{
    struct Case
    {
        const char* what;
        juce::String body;
        bool ok;
        juce::String expectedError;
    };
    TempFolder folder;
    const auto song = folder.file("Song");
    const auto manifest = song.getChildFile("processed/sampler/tavrin_sampler_manifest.json");
    const auto package = manifest.getParentDirectory().getFullPathName();
    const std::vector<Case> cases = {
        {"status 0 and the old manifest left", "exit 0", false,
         "Sampler export made no new package; the package of an earlier export in " + package +
             " was not loaded."},
        {"status 0 and the old manifest touched in place",
         "echo '{}' >> \"$2/processed/sampler/tavrin_sampler_manifest.json\"", true, "untouched"},
        {"status 1 and the old manifest left", "echo 'Error: Cannot read the stems.' >&2; exit 1", false,
         "Sampler export failed (1): Error: Cannot read the stems. The package of an earlier export in "
         "that folder was not loaded."},
        {"status 0 and a new package swapped in",
         "cd \"$2/processed\" && mkdir next && echo '{}' > next/tavrin_sampler_manifest.json && rm -r "
         "sampler "
         "&& mv next sampler",
         true, "untouched"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& test = cases[i];
        writeText(manifest, "{}");
        const auto helper = writeScript(folder.file("helper" + juce::String(i)), test.body);
        const auto run = runExport(song, {{helper}, {}});
        EXPECT_EQ(run.ok, test.ok) << test.what;
        EXPECT_EQ(run.error, test.expectedError) << test.what;
    }
}

// The stand-in waits for the first progress line to have reached the plug-in before it goes on,
// so it only ends in time when lines are handed on while it still runs.
TEST(HelperLauncher, HandsOnProgressLinesWhileTheHelperRuns)
{
    TempFolder folder;
    const auto song = folder.file("Song");
    ASSERT_TRUE(song.createDirectory());
    const auto helper =
        writeScript(folder.file("helper"), "echo; echo 'Step 1: Discovering files...'\n"
                                           "i=0; while [ ! -e \"$2/seen\" ]; do\n"
                                           "  i=$((i+1)); [ $i -gt 1000 ] && exit 9; sleep 0.01\n"
                                           "done\n"
                                           "echo '  Project: Song'; echo '  Running detect-sections...'\n"
                                           "echo 'Error: Nothing to cut.' >&2; exit 1");
    juce::StringArray shown;
    juce::String error;
    const auto ok = HelperLauncher::runSamplerExport(song, {{helper}, {}}, error,
                                                     [&](const juce::String& line)
                                                     {
                                                         shown.add(line);
                                                         song.getChildFile("seen").create();
                                                     });
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Sampler export failed (1): Error: Nothing to cut.");
    EXPECT_EQ(shown, juce::StringArray({"Step 1: Discovering files...", "Running detect-sections..."}));
}

TEST(HelperLauncher, ChoosesAnInstalledHelperBeforeTheDevelopmentOne)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> installed;
        const char* development;
        juce::String expectedError;
    };
    TempFolder folder;
    for (const char* name : {"first", "second", "development"})
        writeScript(folder.file(name), juce::String("echo ") + name + "; exit 7");
    writeScript(folder.file("not-executable"), "exit 0", false);
    ASSERT_TRUE(folder.file("a-folder").createDirectory());
    const auto missing = folder.file("missing");

    const std::vector<Case> cases = {
        {"both install locations present",
         {"first", "second"},
         "development",
         "Sampler export failed (7): first"},
        {"a folder is not a helper",
         {"a-folder", "second"},
         "development",
         "Sampler export failed (7): second"},
        {"none installed", {"missing", "a-folder"}, "development", "Sampler export failed (7): development"},
        {"no development helper either",
         {"missing"},
         "missing",
         "Could not find the ferrow helper: " + missing.getFullPathName()},
        {"installed but not executable",
         {"not-executable", "first"},
         "development",
         "Could not start bundled sampler export helper."},
        {"development helper not executable", {}, "not-executable", "Could not start sampler export helper."},
        {"development helper is a folder", {}, "a-folder", "Could not start sampler export helper."},
    };
    for (const auto& test : cases)
    {
        HelperPlaces::Places places{{}, folder.file(test.development)};
        for (const char* name : test.installed)
            places.installed.add(folder.file(name));
        const auto run = runExport(folder.path(), places);
        EXPECT_FALSE(run.ok) << test.what;
        EXPECT_EQ(run.error, test.expectedError) << test.what;
    }
}

TEST(HelperPlaces, SearchPathFindsTheFirstExecutableFile)
{
    TempFolder folder;
    for (const char* name : {"first", "second"})
        writeScript(folder.file(juce::String(name) + "/ferrow"), "exit 0");
    writeScript(folder.file("not-executable/ferrow"), "exit 0", false);
    ASSERT_TRUE(folder.file("a-folder/ferrow").createDirectory());
    ASSERT_TRUE(folder.file("empty").createDirectory());
    const auto entry = [&folder](const char* name) { return folder.file(name).getFullPathName(); };

    // Relative and empty entries would name the host's working folder, which holds a ferrow here.
    const juce::File previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(folder.file("first").setAsCurrentWorkingDirectory());
    const juce::ScopeGuard restore{[&] { previousWorkingFolder.setAsCurrentWorkingDirectory(); }};

    const std::vector<std::pair<juce::String, juce::File>> cases = {
        {entry("empty") + ":" + entry("first") + ":" + entry("second"), folder.file("first/ferrow")},
        {entry("not-executable") + ":" + entry("a-folder") + ":" + entry("second"),
         folder.file("second/ferrow")},
        {".::first:" + entry("second"), folder.file("second/ferrow")},
        {entry("empty"), juce::File()},
        {"", juce::File()},
    };
    for (const auto& [searchPath, expected] : cases)
        EXPECT_EQ(HelperPlaces::findOnSearchPath("ferrow", searchPath), expected) << searchPath;
}

TEST(HelperLauncher, ResolvesTheManifestOfAPickedPath)
{
    TempFolder folder;
    const juce::String own = "tavrin_sampler_manifest.json";
    const juce::String processed = "processed/sampler/tavrin_sampler_manifest.json";
    for (const auto& path : {"both/" + own, "both/" + processed, "processed-only/" + processed,
                             "own-name-is-a-folder/" + processed})
        writeText(folder.file(path), "{}");
    ASSERT_TRUE(folder.file("own-name-is-a-folder/" + own).createDirectory());
    ASSERT_TRUE(folder.file("processed-is-a-folder/" + processed).createDirectory());
    ASSERT_TRUE(folder.file("none").createDirectory());

    const std::vector<std::pair<juce::String, juce::String>> cases = {
        {"both", "both/" + own},
        {"processed-only", "processed-only/" + processed},
        {"own-name-is-a-folder", "own-name-is-a-folder/" + processed},
        {"processed-is-a-folder", "processed-is-a-folder"},
        {"none", "none"},
        {"both/" + own, "both/" + own},
        {"missing", "missing"},
    };
    for (const auto& [picked, expected] : cases)
        EXPECT_EQ(TavrinSamplerAudioProcessor::resolveManifestForSource(folder.file(picked)),
                  folder.file(expected))
            << picked;
}

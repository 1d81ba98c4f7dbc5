// What the editor's worker does with a picked path; a song folder exported by the real ferrow is
// covered in HelperPackageTests.cpp.
#include "EngineQuestions.h"
#include "PickedSource.h"
#include "TestPackageFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace EngineQuestions;
using namespace TestPackageFiles;

namespace
{
juce::String statusOf(const TavrinSamplerAudioProcessor& processor)
{
    const juce::ScopedLock lock(processor.processorLock);
    return statusText(processor);
}

// A one-pad package of the song "Disk Song"; returns its manifest.
juce::File writeOnePadPackage(const TempFolder& folder)
{
    return writeSingleClipPackage(folder.file("package/package.json"), ramp(480));
}
} // namespace

TEST(PickedSource, APickedFileIsLoadedAsAManifest)
{
    TempFolder folder;
    writeText(folder.file("notes.txt"), "not a manifest");

    TavrinSamplerAudioProcessor processor;
    loadPickedSource(processor, writeOnePadPackage(folder));
    EXPECT_EQ(statusOf(processor), "Analysis package loaded");
    EXPECT_EQ(processor.getSongTitle(), "Disk Song");

    loadPickedSource(processor, folder.file("notes.txt"));
    EXPECT_EQ(statusOf(processor), "Sampler manifest is not valid JSON.");
    EXPECT_EQ(processor.getSongTitle(), "Disk Song") << "a failed load keeps the package";
}

// The processor's own launcher finds a ferrow on the PATH before the one of the build tree; a
// stand-in there fails the way a broken export does.
TEST(PickedSource, AFailedExportShowsTheHelpersMessageAndKeepsThePackage)
{
    for (const char* installed : {"/usr/local/lib/tavrin-sampler/ferrow", "/usr/lib/tavrin-sampler/ferrow"})
        if (juce::File(installed).exists())
            GTEST_SKIP() << "an installed helper comes before the PATH: " << installed;

    TempFolder folder;
    const auto helper = writeScript(folder.file("bin/ferrow"), "printf '  boom\\n'; exit 2");
    const juce::String previousPath = std::getenv("PATH");
    ::setenv("PATH", (helper.getParentDirectory().getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    const juce::ScopeGuard restorePath{[&] { ::setenv("PATH", previousPath.toRawUTF8(), 1); }};

    TavrinSamplerAudioProcessor processor;
    loadPickedSource(processor, writeOnePadPackage(folder));
    ASSERT_TRUE(folder.file("song").createDirectory());
    loadPickedSource(processor, folder.file("song"));
    EXPECT_EQ(statusOf(processor), "Sampler export failed (2): boom");
    EXPECT_EQ(processor.getSongTitle(), "Disk Song");
}

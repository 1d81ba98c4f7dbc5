// Loading from the editor: the picked file is loaded on a background job that outlives the editor
// but never the processor.
#include "EditorTestSupport.h"
#include "TestPackageFiles.h"

using namespace EditorTestSupport;
using namespace TestPackageFiles;

namespace
{
class EditorLoad : public EditorFixture
{
protected:
    EditorLoad() { writeSingleClipPackage(manifest, ramp(4800)); }

    TempFolder folder;
    juce::File manifest = folder.file("tavrin_sampler_manifest.json");
};
} // namespace

TEST_F(EditorLoad, PickedManifestLoadsInTheBackgroundAndSelectsPadZero)
{
    editor->selectPad(12);
    editor->loadPickedFile(manifest);
    processor.backgroundJobs.waitForAll();
    EXPECT_EQ(status(), "Analysis package loaded");
    EXPECT_EQ(processor.getSongTitle(), "Disk Song");

    dispatchMessagesUntil([this] { return editor->getMarks().selectedPad == 0; });
    EXPECT_EQ(editor->getMarks().selectedPad, 0);
}

TEST_F(EditorLoad, MissingOrEmptyPickIsIgnored)
{
    editor->selectPad(12);
    for (const auto& picked : {folder.file("gone.json"), juce::File()})
        editor->loadPickedFile(picked);
    processor.backgroundJobs.waitForAll();
    dispatchMessagesUntil([] { return false; }, 50);
    EXPECT_EQ(status(), "Load a Tavrin Sampler package");
    EXPECT_EQ(editor->getMarks().selectedPad, 12);
}

TEST_F(EditorLoad, FailedLoadKeepsThePackageAndShowsTheError)
{
    install(TestPackages::singlePadPackage(TestPackages::makeConstantClip(10, 0.5f), juce::Colours::red));
    const auto notAManifest = folder.file("notes.txt");
    writeText(notAManifest, "just words");
    editor->loadPickedFile(notAManifest);
    processor.backgroundJobs.waitForAll();
    EXPECT_NE(status(), "Analysis package loaded");
    EXPECT_EQ(processor.getSongTitle(), "Test Song");
}

TEST_F(EditorLoad, EditorClosedDuringTheLoad)
{
    editor->loadPickedFile(manifest);
    editor.reset();
    processor.backgroundJobs.waitForAll();
    dispatchMessagesUntil([] { return false; }, 50); // the posted message finds no editor
    EXPECT_EQ(status(), "Analysis package loaded");
}

TEST(BackgroundJobs, JobsRunSideBySideAndDestructionWaitsForThem)
{
    std::atomic<int> finished{0};
    std::atomic<bool> bothStarted{false};
    std::atomic<int> started{0};
    {
        BackgroundJobs jobs;
        for (int i = 0; i < 2; ++i)
            jobs.start(
                [&]
                {
                    if (++started == 2)
                        bothStarted = true;
                    // Each job waits for the other: this only ends if they run at the same time.
                    for (int waited = 0; !bothStarted && waited < 5000; ++waited)
                        juce::Thread::sleep(1);
                    juce::Thread::sleep(20);
                    ++finished;
                });
    }
    EXPECT_TRUE(bothStarted);
    EXPECT_EQ(finished, 2);
}

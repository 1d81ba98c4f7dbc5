/*
 * Checks that files asking for the same output name all get different ones, in the order they
 * asked and with the first one keeping its name.
 */
#include "pipeline/output_names.hpp"

#include <gtest/gtest.h>

namespace ferrow::pipeline
{
namespace
{

using Names = std::vector<std::string>;

TEST(OutputNames, LaterFilesAskingForATakenNameAreNumberedBeforeTheFirstDot)
{
    const std::pair<Names, Names> cases[] = {
        {{}, {}},
        {{"01_drums.wav", "02_bass.wav"}, {"01_drums.wav", "02_bass.wav"}},
        {{"midi_song.cleaned.mid", "midi_song.cleaned.mid", "midi_song.cleaned.mid"},
         {"midi_song.cleaned.mid", "midi_song_2.cleaned.mid", "midi_song_3.cleaned.mid"}},
        // A name another file asks for is never handed out as a number.
        {{"00_other.wav", "00_other.wav", "00_other_2.wav"},
         {"00_other.wav", "00_other_3.wav", "00_other_2.wav"}},
        {{"notes", "notes"}, {"notes", "notes_2"}},
    };
    for (const auto& [asked, expected] : cases)
    {
        // For the clash with "00_other_2.wav", the second "00_other.wav" skips 2 and gets 3,
        // although the file that owns 2 comes later in the list.
        EXPECT_EQ(distinct_file_names(asked), expected);
    }
}

} // namespace
} // namespace ferrow::pipeline

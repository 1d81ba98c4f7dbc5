/*
 * Pins down the rules that turn file and folder names into stem types, song titles and track
 * numbers. Most tests run a table of inputs through one pure function and name the failing input
 * in the message. No file is touched, since even the extension checks look only at the path's
 * text.
 */
#include "discovery/discovery_names.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace ferrow::discovery
{
namespace
{

using models::StemType;

TEST(StemNames, ClassifiesWholeNamesThenInnermostGroupsFromTheLast)
{
    // The whole name is tried first, without regard to case or outer spaces, then the
    // parenthesised groups from last to first. "Mix (Piano) (Live)" thus passes over Live and
    // gives PIANO. Text outside the groups is not tried alone, so "Strings (Ensemble)" stays
    // OTHER.
    const std::pair<const char*, StemType> cases[] = {
        {"Drums", StemType::DRUMS},
        {"  drum ", StemType::DRUMS},
        {"Lead Vocal", StemType::VOCALS},
        {"backing vocals", StemType::BACKING_VOCALS},
        {"Backing Vocals", StemType::BACKING_VOCALS},
        {"GTR", StemType::GUITAR},
        {"Horns", StemType::BRASS},
        {"Keys", StemType::KEYBOARD},
        {"Leads", StemType::LEAD},
        {"My Song (Bass)", StemType::BASS},
        {"Ensemble (Strings)", StemType::STRINGS},
        {"Strings (Ensemble)", StemType::OTHER},
        {"Mix (Piano) (Organ)", StemType::ORGAN},
        {"Mix (Piano) (Live)", StemType::PIANO},
        {"Outer (x (Pads) y)", StemType::PAD},
        {"Song Title", StemType::OTHER},
        {"Intro FX", StemType::OTHER},
        {"full_mix", StemType::OTHER},
        {"", StemType::OTHER},
    };
    for (const auto& [name, expected] : cases)
    {
        EXPECT_EQ(classify_stem_name(name), expected) << name;
    }
}

TEST(StemNames, MidiNamesAreClassifiedAlsoAfterTheSongTitle)
{
    // The title is removed only when a separator or a parenthesis follows it, so "Velvet
    // StaticDrums" isn't split. With an empty title, or a name that starts differently, only the
    // name's own rules apply.
    const std::tuple<const char*, const char*, StemType> cases[] = {
        {"Velvet Static Drums", "Velvet Static", StemType::DRUMS},
        {"velvet static - Backing Vocals", "Velvet Static", StemType::BACKING_VOCALS},
        {"Velvet Static_Bass", "Velvet Static", StemType::BASS},
        {"Velvet Static (Keys)", "Velvet Static", StemType::KEYBOARD},
        {"Velvet Static", "Velvet Static", StemType::OTHER},
        {"Velvet Static Remix", "Velvet Static", StemType::OTHER},
        {"Velvet StaticDrums", "Velvet Static", StemType::OTHER},
        {"Drums", "Velvet Static", StemType::DRUMS},
        {"Velvet Static Drums", "", StemType::OTHER},
        {"Other Song Bass", "Velvet Static", StemType::OTHER},
    };
    for (const auto& [name, title, expected] : cases)
    {
        EXPECT_EQ(classify_midi_name(name, title), expected) << name << " / " << title;
    }
}

TEST(StemNames, SanitizesTitles)
{
    // A trailing group goes only if it names an instrument, which is why "(Live)" stays. Once
    // "Remix" has been cut from "My Song (Drums) Remix", the group now at the end is not looked at
    // again.
    const std::pair<const char*, const char*> cases[] = {
        {"My Song (Drums)", "My Song"},
        {"My Song (Drums)  ", "My Song"},
        {"My Song (Drums) Remix", "My Song (Drums)"},
        {"Track (Live)", "Track (Live)"},
        {"Song - Remix", "Song"},
        {"Song Remix - Remix", "Song"},
        {"  Song Title ", "Song Title"},
        {"Drums", "Drums"},
    };
    for (const auto& [name, expected] : cases)
    {
        EXPECT_EQ(sanitize_title(name), expected) << name;
    }
}

TEST(StemNames, TitleCandidatesOfFolders)
{
    using Candidates = std::vector<std::string>;
    // The trimmed folder name comes first, followed by the name without its stems suffix.
    EXPECT_EQ(title_candidates_for_directory("Song - Stems"), (Candidates{"Song - Stems", "Song"}));
    EXPECT_EQ(title_candidates_for_directory("My Song Stems"), (Candidates{"My Song Stems", "My Song"}));
    EXPECT_EQ(title_candidates_for_directory(" Beat_stems "), (Candidates{"Beat_stems", "Beat"}));
    // Removing the suffix would leave an empty title, so no second candidate is offered.
    EXPECT_EQ(title_candidates_for_directory("_Stems"), (Candidates{"_Stems"}));
    EXPECT_EQ(title_candidates_for_directory("Plain"), (Candidates{"Plain"}));
}

TEST(StemNames, ParsesNumberedStems)
{
    // Flattens the optional result into one string, with "-" for no match, so that each case fits
    // on a line.
    const auto parsed = [](const char* stem)
    {
        const auto numbered = parse_numbered_stem(stem);
        return numbered ? std::to_string(numbered->track_number) + "|" + numbered->stem_name
                        : std::string("-");
    };
    EXPECT_EQ(parsed("5 Backing Vocals"), "5|Backing Vocals");
    // Any whitespace may separate number and name, and leading zeros vanish in the conversion.
    EXPECT_EQ(parsed("007\tBass"), "7|Bass");
    // Only the first number is the track; the second one belongs to the name.
    EXPECT_EQ(parsed("1 2 Bass"), "1|2 Bass");
    EXPECT_EQ(parsed("0 Song Title"), "0|Song Title");
    // Without whitespace after the digits this isn't a numbered stem.
    EXPECT_EQ(parsed("5Bass"), "-");
    EXPECT_EQ(parsed("Bass 5"), "-");
    // A number with no name behind it is rejected too.
    EXPECT_EQ(parsed("5 "), "-");
    // This number exceeds even 64 bits and must give no match instead of wrapping or throwing.
    EXPECT_EQ(parsed("99999999999999999999 Huge"), "-");
}

TEST(StemNames, ExtensionsAreCaseInsensitive)
{
    EXPECT_TRUE(has_audio_extension("a/1 Drums.WAV"));
    EXPECT_TRUE(has_audio_extension("x.aiff"));
    EXPECT_TRUE(has_midi_extension("Song.MIDI"));
    EXPECT_FALSE(has_audio_extension("notes.txt"));
    EXPECT_FALSE(has_midi_extension("wav"));
}

} // namespace
} // namespace ferrow::discovery

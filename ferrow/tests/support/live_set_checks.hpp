/*
 * Unpacks an exported Live Set, finds tracks and clips in its XML, and checks the rules that hold
 * across the whole document. A path goes through read_bytes and gunzip into a parsed document,
 * from which the other helpers return nodes. Those nodes are only handles into the document, so
 * the pointer from read_live_set must be kept for as long as they are used. The checks report
 * through GoogleTest expectations, so one call can list several problems.
 */
#pragma once

// Reading back a written Live Set and the checks every exported set must pass.

#include "export/als/gzip_codec.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::als::test
{

// Binary mode matters because the content is compressed, and translated line ends would corrupt
// it. A file that cannot be opened gives an empty string.
inline std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string live_set_text_of(const std::filesystem::path& path)
{
    return gunzip(read_bytes(path));
}

inline std::unique_ptr<pugi::xml_document> read_live_set(const std::filesystem::path& path)
{
    auto document = std::make_unique<pugi::xml_document>();
    const std::string text = live_set_text_of(path);
    // The parse result converts to false on an error, and the exception then names the file
    // instead of leaving the caller with an empty document.
    if (!document->load_string(text.c_str()))
    {
        throw std::runtime_error("not XML: " + path.string());
    }
    return document;
}

// pugixml returns an empty node for a missing child, so a document without this path yields no
// tracks rather than an error.
inline pugi::xml_node tracks_of(const pugi::xml_document& document)
{
    return document.document_element().child("LiveSet").child("Tracks");
}

// "AudioTrack Drums", "MidiTrack MIDI (Song)", … in document order.
inline std::vector<std::string> track_list(const pugi::xml_document& document)
{
    std::vector<std::string> list;
    for (pugi::xml_node track : tracks_of(document).children())
    {
        list.push_back(std::string(track.name()) + " " +
                       track.child("Name").child("EffectiveName").attribute("Value").value());
    }
    return list;
}

// Returns the first match in document order, or an empty node that tests as false when no track
// has the name.
inline pugi::xml_node track_named(const pugi::xml_document& document, std::string_view name)
{
    for (pugi::xml_node track : tracks_of(document).children())
    {
        if (name == track.child("Name").child("EffectiveName").attribute("Value").value())
        {
            return track;
        }
    }
    return {};
}

// The clips in the track's arrangement.
inline std::vector<pugi::xml_node> clips_of(pugi::xml_node track)
{
    std::vector<pugi::xml_node> clips;
    // MIDI tracks keep their clips under a different element than the other tracks. The
    // string_view makes this a comparison of text, not of pointers.
    const char* path = std::string_view(track.name()) == "MidiTrack"
                           ? "DeviceChain/MainSequencer/ClipTimeable/ArrangerAutomation/Events"
                           : "DeviceChain/MainSequencer/Sample/ArrangerAutomation/Events";
    for (pugi::xml_node clip : track.first_element_by_path(path).children())
    {
        clips.push_back(clip);
    }
    return clips;
}

// A missing element or attribute gives an empty string, so the caller sees a failed comparison and
// not a crash.
inline std::string value_at(pugi::xml_node node, const char* path)
{
    return node.first_element_by_path(path).attribute("Value").value();
}

// Identifiers that count in the set's identifier space: those of tracks, clips, file references,
// warp markers, branch contexts, key tracks and automation events count only within their parent.
inline bool in_pointee_space(std::string_view tag)
{
    // Tags not listed here are treated as sharing the common space, so a new element whose
    // identifiers are local must be added or it may be reported as a duplicate.
    static const std::set<std::string_view> local = {
        "AudioTrack", "MidiTrack", "GroupTrack",          "ReturnTrack", "MasterTrack", "AudioClip",
        "MidiClip",   "FileRef",   "BranchSourceContext", "WarpMarker",  "KeyTrack",    "FloatEvent"};
    return !local.contains(tag);
}

// Every identifier is unique, every PointeeId names one, NextPointeeId lies above them all, every
// audio clip points at an existing file by both paths, and warp markers rise in seconds and beats.
inline void expect_valid_live_set(const pugi::xml_document& document, const std::filesystem::path& set_path)
{
    std::set<std::int64_t> ids;
    std::vector<std::int64_t> pointees;
    std::int64_t largest = 0;
    for (pugi::xpath_node found : document.select_nodes("//*[@Id]"))
    {
        const pugi::xml_node node = found.node();
        if (!in_pointee_space(node.name()))
        {
            continue;
        }
        const std::int64_t id = node.attribute("Id").as_llong();
        // insert reports false when the value is already in the set, which is how a second use is
        // noticed.
        EXPECT_TRUE(ids.insert(id).second)
            << "identifier " << id << " of " << node.name() << " is used twice";
        largest = std::max(largest, id);
    }
    for (pugi::xpath_node found : document.select_nodes("//PointeeId"))
    {
        const std::int64_t pointee = found.node().attribute("Value").as_llong();
        EXPECT_TRUE(ids.contains(pointee)) << "PointeeId " << pointee << " names nothing";
        // Counts the references too, so the limit below holds even for one that names nothing.
        largest = std::max(largest, pointee);
    }
    // Track identifiers are left out of the common space above, so they get a set of their own and
    // must differ only from one another.
    std::set<std::int64_t> track_ids;
    for (pugi::xml_node track : tracks_of(document).children())
    {
        EXPECT_TRUE(track_ids.insert(track.attribute("Id").as_llong()).second) << "track id used twice";
    }
    const std::int64_t next =
        document.document_element().child("LiveSet").child("NextPointeeId").attribute("Value").as_llong();
    // Strictly greater: if 41 is the largest number in use, the next one must be at least 42.
    EXPECT_GT(next, largest);

    for (pugi::xpath_node found : document.select_nodes("//AudioClip"))
    {
        const pugi::xml_node clip = found.node();
        const std::filesystem::path path = value_at(clip, "SampleRef/FileRef/Path");
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
        const std::filesystem::path relative = value_at(clip, "SampleRef/FileRef/RelativePath");
        // A relative path counts from the folder of the set, not from the working directory of the
        // test.
        const std::filesystem::path resolved =
            relative.is_absolute() ? relative : set_path.parent_path() / relative;
        // Compares the files themselves, so two different spellings of the same path pass.
        EXPECT_TRUE(std::filesystem::equivalent(resolved, path)) << relative;
        // The start values lie below the first marker: -1 lets it sit at second 0, and the far
        // lower beat leaves room for negative beat times. After that both values must rise
        // strictly, so two markers at the same place fail.
        double seconds = -1.0;
        double beat = -1e300;
        for (pugi::xml_node marker : clip.child("WarpMarkers").children("WarpMarker"))
        {
            EXPECT_GT(marker.attribute("SecTime").as_double(), seconds);
            EXPECT_GT(marker.attribute("BeatTime").as_double(), beat);
            seconds = marker.attribute("SecTime").as_double();
            beat = marker.attribute("BeatTime").as_double();
        }
    }
}

} // namespace ferrow::als::test

/*
 * Turns a stem's header data and a tempo into a finished clip node, keeping nothing between calls.
 * read_stem_facts supplies length, rate and file time; append_audio_clip derives the warp markers
 * and the clip's end from them, copies the prototype and then overwrites the copy's span, look,
 * sample reference, markers and flags. The markers are computed first because the last one can
 * push the end out.
 */
#include "export/als/audio_clip.hpp"

#include "dsp/sound_file.hpp"
#include "export/als/clip_copy.hpp"
#include "export/als/live_xml.hpp"
#include "export/als/track_catalog.hpp"

#include <algorithm>
#include <chrono>

namespace ferrow::als
{
namespace
{

namespace fs = std::filesystem;

std::int64_t modification_seconds(const fs::path& path)
{
    // The file clock's epoch depends on the platform, so the time is moved to the system clock,
    // which counts from 1970.
    const auto system_time = std::chrono::file_clock::to_sys(fs::last_write_time(path));
    return std::chrono::floor<std::chrono::seconds>(system_time).time_since_epoch().count();
}

bool lies_below(const fs::path& path, const fs::path& folder)
{
    // A comparison of path text only, so both paths must be absolute and normalised. Against /a,
    // /a/stems/x.wav gives stems/x.wav and passes, while /b/x.wav gives ../b/x.wav and fails;
    // paths with different roots give an empty result.
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

void set_sample_reference(pugi::xml_node clip, const StemFacts& stem, const fs::path& set_path)
{
    set_value(clip, "SampleRef/DefaultDuration", integer_text(stem.frames));
    set_value(clip, "SampleRef/DefaultSampleRate", integer_text(stem.sample_rate));
    set_value(clip, "SampleRef/LastModDate", integer_text(stem.modified_seconds));
    if (pugi::xml_node file_ref = child_at(clip, "SampleRef/FileRef"))
    {
        set_value(file_ref, "RelativePath", sample_relative_path(stem.path, set_path));
        set_value(file_ref, "RelativePathType", "1");
        set_value(file_ref, "Path", fs::absolute(stem.path).lexically_normal().string());
    }
}

void write_warp_markers(pugi::xml_node clip, const std::vector<WarpPair>& markers)
{
    pugi::xml_node list = clip.child("WarpMarkers");
    if (!list)
    {
        return;
    }
    // Markers copied from the prototype belong to another sample, so they all go first; the new
    // Ids then count from 0 within this list.
    while (list.first_child())
    {
        list.remove_child(list.first_child());
    }
    for (std::size_t i = 0; i < markers.size(); ++i)
    {
        pugi::xml_node marker = list.append_child("WarpMarker");
        marker.append_attribute("Id").set_value(integer_text(static_cast<std::int64_t>(i)).c_str());
        marker.append_attribute("SecTime").set_value(decimal_text(markers[i].seconds).c_str());
        marker.append_attribute("BeatTime").set_value(decimal_text(markers[i].beat).c_str());
    }
}

} // namespace

StemFacts read_stem_facts(const fs::path& path)
{
    SF_INFO info{};
    dsp::open_sound_file(path, info);
    return {fs::absolute(path), info.frames, info.samplerate, modification_seconds(path)};
}

std::string sample_relative_path(const fs::path& stem, const fs::path& set_path)
{
    const fs::path absolute_stem = fs::absolute(stem).lexically_normal();
    const fs::path folder = fs::absolute(set_path).lexically_normal().parent_path();
    if (!lies_below(absolute_stem, folder))
    {
        return absolute_stem.string();
    }
    return absolute_stem.lexically_relative(folder).generic_string();
}

double audio_clip_end(const StemFacts& stem, double tempo)
{
    // The rate must not be 0. 1,440,000 frames at 48,000 Hz last 30 s, which is 60 beats at 120
    // BPM; a 0.25 s stem would give 0.5 and is raised to 1.
    const double duration = static_cast<double>(stem.frames) / static_cast<double>(stem.sample_rate);
    return std::max(duration * tempo / 60.0, 1.0);
}

pugi::xml_node append_audio_clip(pugi::xml_node parent, pugi::xml_node prototype, const StemFacts& stem,
                                 models::StemType type, const fs::path& set_path, double tempo,
                                 std::int64_t clip_id, const std::optional<std::vector<WarpPair>>& pairs)
{
    const double duration = static_cast<double>(stem.frames) / static_cast<double>(stem.sample_rate);
    // The last argument is beats per second, 2.0 at 120 BPM. The result must hold at least one
    // marker, because back() is read from it below.
    const std::vector<WarpPair> markers = clip_warp_markers(
        duration, audio_clip_end(stem, tempo), pairs.value_or(std::vector<WarpPair>{}), tempo / 60.0);
    // A downbeat moved to a later bar moves the stem's end too; the clip keeps all of it.
    const double end = std::max(audio_clip_end(stem, tempo), markers.back().beat);

    pugi::xml_node clip = append_clip_copy(parent, prototype, clip_id);
    set_clip_span(clip, end);
    set_clip_look(clip, track_name(type), track_colour(type));
    set_sample_reference(clip, stem, set_path);
    write_warp_markers(clip, markers);
    for (const char* flag : {"MarkersGenerated", "IsSongTempoLeader", "AutoWarpPending", "WasMuted"})
    {
        set_value(clip, flag, bool_text(false));
    }
    return clip;
}

} // namespace ferrow::als

/*
 * Builds a whole AudioClip element from literal text. A run of Value elements can be written
 * straight into a parent or wrapped in a named element, and separate helpers cover the sections
 * that need other attributes or deeper nesting. Everything is appended at the end of its parent,
 * so the order of the calls is the order of the elements in the document. The length, name, file
 * and marker values are placeholders that append_audio_clip replaces in its copy.
 */
#include "export/als/builtin_audio_clip.hpp"

#include <initializer_list>
#include <tuple>
#include <utility>

namespace ferrow::als
{
namespace
{

using Leaves = std::initializer_list<std::pair<const char*, const char*>>;

// Elements that hold only a `Value`, appended in order.
void leaves(pugi::xml_node parent, Leaves values)
{
    // Values are copied as text with no number formatting, so long decimals keep every digit. The
    // pair LomId and 0 becomes an element LomId whose Value attribute is 0.
    for (const auto& [name, value] : values)
    {
        parent.append_child(name).append_attribute("Value").set_value(value);
    }
}

pugi::xml_node group(pugi::xml_node parent, const char* name, Leaves values = {})
{
    // The values go in before the node is returned, so children the caller adds later come after
    // them.
    pugi::xml_node node = parent.append_child(name);
    leaves(node, values);
    return node;
}

void append_time_signature(pugi::xml_node clip)
{
    pugi::xml_node signature = group(clip, "TimeSignature").append_child("TimeSignatures");
    pugi::xml_node remoteable = signature.append_child("RemoteableTimeSignature");
    // RemoteableTimeSignature is not among the tags that keep their own Id, so
    // renumber_pointee_ids shifts this 0 in a copy: for clip 1 it becomes 1010000.
    remoteable.append_attribute("Id").set_value("0");
    leaves(remoteable, {{"Numerator", "4"}, {"Denominator", "4"}, {"Time", "0"}});
}

void append_sample_reference(pugi::xml_node clip)
{
    pugi::xml_node sample = group(clip, "SampleRef");
    group(sample, "FileRef",
          {{"RelativePathType", "1"},
           {"RelativePath", "stems/00_drums.wav"},
           {"Path", "/tmp/placeholder.wav"},
           {"Type", "1"},
           {"LivePackName", ""},
           {"LivePackId", ""},
           {"OriginalFileSize", "0"},
           {"OriginalCrc", "0"}});
    // The plain values are split around SourceContext to place it between LastModDate and
    // SampleUsageHint; a single call would leave it before or after them all.
    leaves(sample, {{"LastModDate", "0"}});
    sample.append_child("SourceContext");
    leaves(sample, {{"SampleUsageHint", "0"},
                    {"DefaultDuration", "1"},
                    {"DefaultSampleRate", "48000"},
                    {"SamplesToAutoWarp", "0"}});
}

void append_warp_markers(pugi::xml_node clip)
{
    // The list has to exist even though its markers are replaced, because write_warp_markers does
    // nothing when it is missing. The second marker puts beat 401.87 at 167.18 s, about 2.404
    // beats per second or 144.2 BPM.
    pugi::xml_node markers = group(clip, "WarpMarkers");
    for (const auto& [id, seconds, beat] :
         {std::tuple{"0", "0", "0"}, std::tuple{"1", "167.17622916666667", "401.86593549679486"}})
    {
        pugi::xml_node marker = markers.append_child("WarpMarker");
        marker.append_attribute("Id").set_value(id);
        marker.append_attribute("SecTime").set_value(seconds);
        marker.append_attribute("BeatTime").set_value(beat);
    }
}

} // namespace

pugi::xml_node append_builtin_audio_clip(pugi::xml_node parent)
{
    pugi::xml_node clip = parent.append_child("AudioClip");
    // Both attributes are set again by append_clip_copy, so this Id does not reach a copied clip.
    clip.append_attribute("Id").set_value("24583");
    clip.append_attribute("Time").set_value("0");
    leaves(clip,
           {{"LomId", "0"}, {"LomIdView", "0"}, {"CurrentStart", "0"}, {"CurrentEnd", "401.86593549679486"}});
    // LoopEnd, OutMarker and HiddenLoopEnd equal the last warp marker's SecTime, whereas
    // CurrentEnd above equals its BeatTime. This goes with IsWarped being false below;
    // set_clip_span writes beats to all of them and sets IsWarped to true in the same call.
    group(clip, "Loop",
          {{"LoopStart", "0"},
           {"LoopEnd", "167.17622916666667"},
           {"StartRelative", "0"},
           {"LoopOn", "false"},
           {"OutMarker", "167.17622916666667"},
           {"HiddenLoopStart", "0"},
           {"HiddenLoopEnd", "167.17622916666667"}});
    leaves(clip, {{"Name", "Drums"},
                  {"Annotation", ""},
                  {"Color", "69"},
                  {"LaunchMode", "0"},
                  {"LaunchQuantisation", "0"}});
    append_time_signature(clip);
    // The nesting is intended: an outer Envelopes element holds an inner one of the same name,
    // which stays empty.
    group(clip, "Envelopes").append_child("Envelopes");
    group(clip, "ScrollerTimePreserver", {{"LeftTime", "0"}, {"RightTime", "401.86593549679486"}});
    group(clip, "TimeSelection", {{"AnchorTime", "0"}, {"OtherTime", "0"}});
    leaves(clip, {{"Legato", "false"}, {"Ram", "false"}});
    group(clip, "GrooveSettings", {{"GrooveId", "-1"}});
    leaves(clip, {{"Disabled", "false"}, {"VelocityAmount", "0"}});
    group(clip, "FollowAction",
          {{"FollowTime", "4"},
           {"IsLinked", "true"},
           {"LoopIterations", "1"},
           {"FollowActionA", "4"},
           {"FollowActionB", "0"},
           {"FollowChanceA", "100"},
           {"FollowChanceB", "0"},
           {"JumpIndexA", "1"},
           {"JumpIndexB", "1"},
           {"FollowActionEnabled", "false"}});
    group(clip, "Grid",
          {{"FixedNumerator", "1"},
           {"FixedDenominator", "16"},
           {"GridIntervalPixel", "20"},
           {"Ntoles", "2"},
           {"SnapToGrid", "true"},
           {"Fixed", "false"}});
    leaves(clip, {{"FreezeStart", "0"},
                  {"FreezeEnd", "0"},
                  {"IsWarped", "false"},
                  {"TakeId", "1"},
                  {"IsInKey", "true"}});
    group(clip, "ScaleInformation", {{"Root", "0"}, {"Name", "0"}});
    append_sample_reference(clip);
    // UserOnsets must come before HasUserOnsets, so the flag is added afterwards instead of being
    // passed to group, which would write it first.
    pugi::xml_node onsets = group(clip, "Onsets");
    onsets.append_child("UserOnsets");
    leaves(onsets, {{"HasUserOnsets", "false"}});
    // append_audio_clip writes none of these twelve values, so what stands here carries over into
    // the clips it makes from this prototype.
    leaves(clip, {{"WarpMode", "4"},
                  {"GranularityTones", "30"},
                  {"GranularityTexture", "65"},
                  {"FluctuationTexture", "25"},
                  {"TransientResolution", "6"},
                  {"TransientLoopMode", "2"},
                  {"TransientEnvelope", "100"},
                  {"ComplexProFormants", "100"},
                  {"ComplexProEnvelope", "128"},
                  {"Sync", "true"},
                  {"HiQ", "true"},
                  {"Fade", "false"}});
    group(clip, "Fades",
          {{"FadeInLength", "0.0482553904428904418"},
           {"FadeOutLength", "0"},
           {"ClipFadesAreInitialized", "true"},
           {"CrossfadeInState", "0"},
           {"FadeInCurveSkew", "0"},
           {"FadeInCurveSlope", "0"},
           {"FadeOutCurveSkew", "0"},
           {"FadeOutCurveSlope", "0"},
           {"IsDefaultFadeIn", "false"},
           {"IsDefaultFadeOut", "false"}});
    leaves(clip, {{"PitchCoarse", "0"}, {"PitchFine", "0"}, {"SampleVolume", "1"}});
    append_warp_markers(clip);
    clip.append_child("SavedWarpMarkersForStretched");
    // append_audio_clip sets these four flags to false as well, which matters for prototypes taken
    // from a template, where they may hold something else.
    leaves(clip, {{"MarkersGenerated", "false"},
                  {"IsSongTempoLeader", "false"},
                  {"AutoWarpPending", "false"},
                  {"WasMuted", "false"}});
    return clip;
}

} // namespace ferrow::als

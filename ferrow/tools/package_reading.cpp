#include "package_reading.hpp"

#include "fixtures/arrangement.hpp"

#include "dsp/audio_io.hpp"
#include "models/enum_text.hpp"
#include "models/model_json.hpp"
#include "models/sampler_records.hpp"

#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>

namespace ferrow::fixtures
{
namespace
{

namespace fs = std::filesystem;

models::Json read_json(const fs::path& path)
{
    std::ifstream in(path);
    if (!in)
    {
        throw std::runtime_error("cannot read " + path.string());
    }
    return models::Json::parse(in);
}

std::vector<midi::Note> shifted(const std::vector<midi::Note>& notes, double offset)
{
    std::vector<midi::Note> moved = notes;
    for (midi::Note& note : moved)
    {
        note.start -= offset;
        note.end -= offset;
    }
    return moved;
}

double stem_rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const float sample : samples)
    {
        sum += static_cast<double>(sample) * static_cast<double>(sample);
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

} // namespace

PackageMeasures measure_song_package(const fs::path& folder, const SongSpec& spec, const SongTruth& truth)
{
    const models::Json processing = read_json(folder / "processed" / "reports" / "manifest.json");
    const double offset = processing.value("offset_seconds", 0.0);
    const fs::path package_dir = folder / "processed" / "sampler";
    const auto package = models::from_json<models::SamplerPackageManifest>(
        read_json(package_dir / "tavrin_sampler_manifest.json"));

    std::vector<double> bars;
    for (const double time : truth.bar_downbeat_times)
    {
        bars.push_back(time - offset);
    }
    if (!bars.empty())
    {
        // the line that closes the last bar, where the song's last section ends
        bars.push_back(bars.back() + truth.seconds_per_beat * spec.beats_per_bar);
    }
    const Arrangement parts = arrange_song(spec, truth);
    const std::map<std::string, std::vector<midi::Note>> notes = {{"drums", shifted(parts.drums, offset)},
                                                                  {"bass", shifted(parts.bass, offset)},
                                                                  {"keyboard", shifted(parts.keys, offset)}};
    std::map<fs::path, dsp::MonoAudio> stems;
    std::vector<dsp::MonoAudio> clip_audio;
    clip_audio.reserve(package.clips.size());
    std::vector<MeasuredClip> clips;
    for (const models::SamplerClip& clip : package.clips)
    {
        const fs::path stem_path = (package_dir / clip.source_path).lexically_normal();
        auto found = stems.find(stem_path);
        if (found == stems.end())
        {
            found = stems.emplace(stem_path, dsp::decode_mono(stem_path)).first;
        }
        clip_audio.push_back(dsp::decode_mono(package_dir / clip.clip_path));
        const std::string stem_type = std::string(models::to_string(clip.stem_type));
        const auto part = notes.find(stem_type);
        clips.push_back(
            {clip.name, std::string(models::to_string(clip.kind)), stem_type, clip.start_time, clip.end_time,
             clip.length_beats, found->second.samples, clip_audio.back().samples, found->second.sample_rate,
             part != notes.end() ? std::span<const midi::Note>(part->second) : std::span<const midi::Note>{},
             stem_rms(found->second.samples)});
    }
    std::vector<std::vector<std::string>> bank_names;
    for (const models::SamplerBank& bank : package.banks)
    {
        std::vector<std::string>& names = bank_names.emplace_back();
        for (const models::SamplerPadAssignment& pad : bank.pads)
        {
            if (!pad.empty)
            {
                names.push_back(pad.name);
            }
        }
    }
    return measure_package(clips, bars, truth.seconds_per_beat, spec.beats_per_bar, bank_names);
}

} // namespace ferrow::fixtures

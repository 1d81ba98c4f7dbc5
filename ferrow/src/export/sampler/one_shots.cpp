#include "export/sampler/one_shots.hpp"

#include "dsp/attack.hpp"
#include "dsp/similarity.hpp"
#include "export/sampler/clip_naming.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace ferrow::sampler
{
namespace
{

using models::SamplerClipKind;
using models::StemType;

constexpr double same_moment_seconds = 0.010; // hits closer than this are struck together
constexpr double attack_before_seconds = 0.005;
constexpr double attack_after_seconds = 0.015;
constexpr double attack_lookback_seconds = 0.03; // the background an attack is measured against
constexpr double next_hit_guard_seconds = 0.002;
constexpr double longest_one_shot_seconds = 4.0;
constexpr double decay_block_seconds = 0.005;
constexpr double decayed_below_peak = 0.00316; // −50 dB
constexpr int velocity_split = 24;
constexpr double audio_hit_gap_seconds = 0.08;
constexpr double audio_velocity_seconds = 0.03;
constexpr double same_sound_similarity = 0.965;
constexpr double min_hit_seconds = 0.03; // the shortest a one-shot gets before another attack ends it
constexpr double scan_step_seconds = 0.01;
constexpr double min_share_of_hit_rise = 0.1;
constexpr std::size_t max_tries_per_group = 64; // each try costs a fingerprint

bool is_drum_stem(StemType stem_type)
{
    return stem_type == StemType::DRUMS || stem_type == StemType::PERCUSSION;
}

// How well a hit can be heard on its own: room before the next hit counts most, then room after the
// last one, and every other key struck with it costs.
double solitude(std::span<const StemHit> hits, std::size_t index)
{
    const double time = hits[index].time;
    double after = longest_one_shot_seconds;
    double before = longest_one_shot_seconds;
    int together = 0;
    for (const StemHit& other : hits)
    {
        const double gap = other.time - time;
        if (std::abs(gap) < same_moment_seconds)
        {
            together += other.key != hits[index].key ? 1 : 0;
        }
        else if (gap > 0.0)
        {
            after = std::min(after, gap);
        }
        else
        {
            before = std::min(before, -gap);
        }
    }
    return std::min(after, 1.0) + 0.5 * std::min(before, 1.0) - 0.5 * together;
}

double next_hit_after(std::span<const StemHit> hits, double time)
{
    double next = time + longest_one_shot_seconds;
    for (const StemHit& hit : hits)
    {
        if (hit.time >= time + same_moment_seconds)
        {
            next = std::min(next, hit.time);
        }
    }
    return next;
}

// The next attack the stem holds after a hit that starts at `start` and rises by `rise` (as
// dsp::attack_start measures it), before `limit`: hits the listed ones miss (a soft hat over a ringing
// kick, notes the MIDI part lacks) still end the one-shot.
double next_heard_attack(const StemFeatures& features, double start, double rise, double limit)
{
    // The places are searched a few at a time on the stem's threads; the first that holds an
    // attack wins, as when they are searched one by one.
    constexpr std::size_t places_per_search = 32;
    std::vector<StemFeatures::AttackQuery> places;
    for (double centre = start + min_hit_seconds + scan_step_seconds / 2.0; centre < limit;)
    {
        places.clear();
        for (; centre < limit && places.size() < places_per_search; centre += scan_step_seconds)
        {
            places.push_back({centre, scan_step_seconds / 2.0});
        }
        for (const std::optional<dsp::Attack>& attack : features.attacks(places))
        {
            const double at = attack ? static_cast<double>(attack->start) / features.sample_rate() : 0.0;
            if (attack && attack->rise >= min_share_of_hit_rise * rise && at > start + min_hit_seconds)
            {
                return at;
            }
        }
    }
    return limit + next_hit_guard_seconds;
}

// Where the sound started at `first` has died away: the first 5 ms block after its loudest that is
// 50 dB below it, or `limit` when it still sounds there.
std::size_t decay_end(const StemFeatures& features, std::size_t first, std::size_t limit)
{
    const auto block =
        std::max<std::size_t>(1, static_cast<std::size_t>(decay_block_seconds * features.sample_rate()));
    double loudest = 0.0;
    for (std::size_t at = first; at + block <= limit; at += block)
    {
        const double level = features.rms({at, at + block});
        loudest = std::max(loudest, level);
        if (loudest > 0.0 && level < loudest * decayed_below_peak)
        {
            return at;
        }
    }
    return limit;
}

// One sound of a part: a key, and for keys played both loud and soft (velocities 24 or more apart),
// which of the two.
using Sound = std::pair<int, bool>;

std::vector<Sound> sound_of_each_hit(std::span<const StemHit> hits)
{
    std::map<int, std::pair<int, int>> velocity_range;
    for (const StemHit& hit : hits)
    {
        auto [found, added] = velocity_range.try_emplace(hit.key, hit.velocity, hit.velocity);
        found->second.first = std::min(found->second.first, hit.velocity);
        found->second.second = std::max(found->second.second, hit.velocity);
    }
    std::vector<Sound> sounds;
    for (const StemHit& hit : hits)
    {
        const auto [softest, loudest] = velocity_range.at(hit.key);
        sounds.emplace_back(hit.key,
                            loudest - softest >= velocity_split && 2 * hit.velocity >= softest + loudest);
    }
    return sounds;
}

// What a cut at this hit holds: the sounds struck with it, its own among them.
std::set<Sound> sounds_struck_with(std::span<const StemHit> hits, std::span<const Sound> sounds,
                                   std::size_t index)
{
    std::set<Sound> struck;
    for (std::size_t i = 0; i < hits.size(); ++i)
    {
        if (std::abs(hits[i].time - hits[index].time) < same_moment_seconds)
        {
            struck.insert(sounds[i]);
        }
    }
    return struck;
}

// "Kick", or "Kick + Closed Hat" for sounds that are always struck together.
std::string name_of(const std::set<Sound>& struck)
{
    std::set<int> keys;
    for (const Sound& sound : struck)
    {
        keys.insert(sound.first);
    }
    std::string name;
    for (const int key : keys)
    {
        name += (name.empty() ? "" : " + ") + drum_sound_name(key);
    }
    return name;
}

// The hits of each group, most solitary first: one group per sound with drum keys, otherwise one
// group of every hit.
std::vector<std::vector<std::size_t>> hits_to_try(std::span<const StemHit> hits,
                                                  std::span<const Sound> sounds, bool by_sound)
{
    std::map<Sound, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < hits.size(); ++i)
    {
        groups[by_sound ? sounds[i] : Sound{StemHit::none_key, false}].push_back(i);
    }
    // Each hit's solitude looks at every other hit: worked out once, not at every comparison.
    std::vector<double> solitudes(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i)
    {
        solitudes[i] = solitude(hits, i);
    }
    std::vector<std::vector<std::size_t>> ordered;
    for (auto& [sound, members] : groups)
    {
        std::stable_sort(members.begin(), members.end(),
                         [&](std::size_t a, std::size_t b) { return solitudes[a] > solitudes[b]; });
        ordered.push_back(std::move(members));
    }
    return ordered;
}

bool sounds_like_any(const DetectedClip& clip, const std::vector<DetectedClip>& kept)
{
    return std::any_of(
        kept.begin(), kept.end(),
        [&](const DetectedClip& other)
        { return dsp::cosine_similarity(clip.signature, other.signature) >= same_sound_similarity; });
}

std::optional<DetectedClip> cut_one_shot(const StemContext& stem, std::span<const StemHit> hits,
                                         const StemHit& hit)
{
    const StemFeatures& features = stem.features;
    const double rate = features.sample_rate();
    // The cut ends by the next listed hit at the latest, so only that far is read at once.
    const double furthest = std::min(next_hit_after(hits, hit.time), hit.time + longest_one_shot_seconds);
    features.read_ahead(features.slice(hit.time - attack_before_seconds - attack_lookback_seconds,
                                       furthest + attack_after_seconds + attack_lookback_seconds));
    const double centre = hit.time + (attack_after_seconds - attack_before_seconds) / 2.0;
    const auto attack = features.attack(centre, (attack_after_seconds + attack_before_seconds) / 2.0);
    if (!attack)
    {
        return std::nullopt;
    }
    const double start = static_cast<double>(attack->start) / rate;
    const double listed_limit = std::min({next_hit_after(hits, hit.time) - next_hit_guard_seconds,
                                          start + longest_one_shot_seconds, features.duration()});
    const double limit =
        std::min(listed_limit,
                 next_heard_attack(features, start, attack->rise, listed_limit) - next_hit_guard_seconds);
    const SampleRange reach = features.slice(start, limit);
    if (reach.empty())
    {
        return std::nullopt;
    }
    const SampleRange range{reach.first, decay_end(features, reach.first, reach.last)};
    if (static_cast<double>(range.size()) < min_hit_seconds * rate)
    {
        return std::nullopt; // a click, or a song's last breath, not a hit to play
    }
    DetectedClip clip;
    clip.source_path = stem.source_path;
    clip.stem_type = stem.stem_type;
    clip.kind = SamplerClipKind::ONE_SHOT;
    clip.section_label = "one_shots";
    clip.start_time = start;
    clip.end_time = static_cast<double>(range.last) / rate;
    clip.start_beat = start / stem.beat_length;
    clip.length_beats = (clip.end_time - start) / stem.beat_length;
    clip.confidence = std::min(1.0, 0.35 + features.rms(range) / std::max(stem.level, 1e-08) * 0.45);
    clip.signature = features.fingerprint(range);
    return clip;
}

} // namespace

std::vector<StemHit> hits_from_notes(std::span<const midi::Note> notes)
{
    std::vector<StemHit> hits;
    hits.reserve(notes.size());
    for (const midi::Note& note : notes)
    {
        hits.push_back({note.start, note.pitch, note.velocity});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const StemHit& a, const StemHit& b) { return a.time < b.time; });
    return hits;
}

std::vector<StemHit> hits_from_audio(const StemFeatures& features)
{
    return AudioHits(features).finish();
}

AudioHits::AudioHits(const StemFeatures& features)
    : features_(features),
      onsets_(features.backtracked_onsets(std::max<std::size_t>(
          1, static_cast<std::size_t>(features.sample_rate() * audio_hit_gap_seconds / StemFeatures::hop))))
{
}

void AudioHits::place_until(double end_seconds)
{
    // An onset is only as exact as its analysis frame: its attack lies within a frame of it.
    const double frame_seconds = static_cast<double>(StemFeatures::hop) / features_.sample_rate();
    // The attacks of a stretch of onsets are searched together, then their peaks read while that
    // stretch of the stem is still at hand.
    constexpr std::size_t onsets_per_search = 64;
    std::vector<StemFeatures::AttackQuery> places;
    while (placed_ < onsets_.size() && onsets_[placed_] < end_seconds)
    {
        places.clear();
        for (;
             placed_ < onsets_.size() && onsets_[placed_] < end_seconds && places.size() < onsets_per_search;
             ++placed_)
        {
            places.push_back({onsets_[placed_] + frame_seconds / 2.0, frame_seconds + attack_before_seconds});
        }
        for (const std::optional<dsp::Attack>& attack : features_.attacks(places))
        {
            if (!attack)
            {
                continue;
            }
            const double time = static_cast<double>(attack->start) / features_.sample_rate();
            const double peak =
                peak_level(features_.samples(features_.slice(time, time + audio_velocity_seconds)));
            hits_.push_back({time, StemHit::none_key, 0});
            peaks_.push_back(peak);
            loudest_ = std::max(loudest_, peak);
        }
    }
}

std::vector<StemHit> AudioHits::finish()
{
    place_until(std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < hits_.size(); ++i)
    {
        hits_[i].velocity = loudest_ > 0.0 ? static_cast<int>(std::lround(127.0 * peaks_[i] / loudest_)) : 0;
    }
    return std::move(hits_);
}

std::string drum_sound_name(int key)
{
    static const std::map<int, const char*> names = {
        {35, "Kick"},     {36, "Kick"},     {37, "Side Stick"}, {38, "Snare"},      {39, "Clap"},
        {40, "Snare"},    {41, "Low Tom"},  {42, "Closed Hat"}, {43, "Low Tom"},    {44, "Pedal Hat"},
        {45, "Mid Tom"},  {46, "Open Hat"}, {47, "Mid Tom"},    {48, "High Tom"},   {49, "Crash"},
        {50, "High Tom"}, {51, "Ride"},     {52, "China"},      {53, "Ride Bell"},  {54, "Tambourine"},
        {55, "Splash"},   {56, "Cowbell"},  {57, "Crash"},      {59, "Ride"},       {69, "Cabasa"},
        {70, "Maracas"},  {75, "Claves"},   {76, "Wood Block"}, {77, "Wood Block"},
    };
    const auto found = names.find(key);
    return found != names.end() ? found->second : "Perc";
}

std::vector<DetectedClip> one_shot_candidates(const StemContext& stem, std::span<const StemHit> hits)
{
    const bool by_sound = is_drum_stem(stem.stem_type) &&
                          std::any_of(hits.begin(), hits.end(),
                                      [](const StemHit& hit) { return hit.key != StemHit::none_key; });
    const std::size_t limit = is_drum_stem(stem.stem_type) ? max_drum_one_shots : max_other_one_shots;
    const std::vector<Sound> sounds = sound_of_each_hit(hits);
    std::set<std::set<Sound>> cut;
    std::map<std::string, int> numbers;
    std::vector<DetectedClip> clips;
    for (const std::vector<std::size_t>& group : hits_to_try(hits, sounds, by_sound))
    {
        std::size_t tried = 0;
        for (const std::size_t index : group)
        {
            if (clips.size() >= limit || ++tried > max_tries_per_group)
            {
                break;
            }
            // A sound never heard alone is already on the pad of the sound it is struck with.
            const std::set<Sound> struck = sounds_struck_with(hits, sounds, index);
            if (by_sound && cut.contains(struck))
            {
                continue;
            }
            std::optional<DetectedClip> clip = cut_one_shot(stem, hits, hits[index]);
            if (!clip || (!by_sound && sounds_like_any(*clip, clips)))
            {
                continue;
            }
            const std::string sound_name =
                by_sound ? name_of(struck) : fmt::format("{} One-Shot", stem_label(stem.stem_type));
            clip->role = fmt::format("{} {:02}", sound_name, ++numbers[sound_name]);
            clips.push_back(std::move(*clip));
            cut.insert(struck);
            if (by_sound)
            {
                break;
            }
        }
    }
    return clips;
}

} // namespace ferrow::sampler

#include "midi_features/key_detection.hpp"

#include <algorithm>

namespace ferrow::features
{
namespace
{

constexpr std::array<std::string_view, 12> pitch_class_names{"C",  "C#", "D",  "D#", "E",  "F",
                                                             "F#", "G",  "G#", "A",  "A#", "B"};
// A key whose scale holds this share of the sounding time counts as certain.
constexpr double full_confidence_share = 0.85;

int pitch_class(int pitch)
{
    return ((pitch % 12) + 12) % 12;
}

// Floor division, so that negative pitches still get the octave below.
int octave(int pitch)
{
    return (pitch - pitch_class(pitch)) / 12 - 1;
}

} // namespace

std::string Key::text() const
{
    return std::string(pitch_class_names[static_cast<std::size_t>(root)]) + " " + std::string(scale.name);
}

bool Key::contains(int pitch) const
{
    const int interval = pitch_class(pitch - root);
    return std::find(scale.intervals.begin(), scale.intervals.end(), interval) != scale.intervals.end();
}

std::string note_name(int pitch)
{
    return std::string(pitch_class_names[static_cast<std::size_t>(pitch_class(pitch))]) +
           std::to_string(octave(pitch));
}

Key _detect_key(const midi::MidiFile& file)
{
    std::array<double, 12> histogram{};
    double total = 0.0;
    for (const midi::Instrument& instrument : file.instruments)
    {
        if (instrument.is_drum)
            continue;
        for (const midi::Note& note : instrument.notes)
        {
            histogram[static_cast<std::size_t>(pitch_class(note.pitch))] += note.duration();
            total += note.duration();
        }
    }
    if (total <= 0.0)
        return {};

    Key best;
    double best_score = -1.0;
    for (int root = 0; root < 12; ++root)
        for (const Scale& scale : scales)
        {
            const Key candidate{root, scale, 0.0};
            // Summed in pitch-class order, keys sharing their pitch classes score exactly alike.
            double score = 0.0;
            for (int pitch = 0; pitch < 12; ++pitch)
                if (candidate.contains(pitch))
                    score += histogram[static_cast<std::size_t>(pitch)] / total;
            // Only a strictly better score wins, so ties keep the lower root and the earlier scale.
            if (score > best_score)
            {
                best_score = score;
                best = candidate;
            }
        }
    best.confidence = std::min(1.0, best_score / full_confidence_share);
    return best;
}

int _snap_to_scale(int pitch, const Key& key)
{
    if (key.contains(pitch))
        return pitch;
    for (int distance = 1; distance <= 6; ++distance)
    {
        if (key.contains(pitch - distance))
            return pitch - distance;
        if (key.contains(pitch + distance))
            return pitch + distance;
    }
    return pitch;
}

} // namespace ferrow::features

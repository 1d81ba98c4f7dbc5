// One-shots a musician can finger-drum: one hit each, cut from just before its attack to where it has
// died away or the next hit begins, and named by the sound it holds.
#pragma once

#include "export/sampler/clip_candidates.hpp"
#include "export/sampler/detected_clip.hpp"
#include "midi/midi_file.hpp"

#include <span>
#include <string>
#include <vector>

namespace ferrow::sampler
{

// A struck note of a stem in the stem's seconds: its General MIDI drum key or pitch (none_key when the
// hit was heard in the audio rather than read from MIDI) and its velocity.
struct StemHit
{
    static constexpr int none_key = -1;

    double time = 0.0;
    int key = none_key;
    int velocity = 100;
};

// The note-ons of a stem's MIDI part, in time order.
std::vector<StemHit> hits_from_notes(std::span<const midi::Note> notes);

// The stem's backtracked onsets (at least 80 ms apart), each moved onto its attack within an analysis
// frame (onsets without one are passed over), as hits of one unnamed sound, their velocity read from
// the peak of the 30 ms after each (the loudest hit 127).
std::vector<StemHit> hits_from_audio(const StemFeatures& features);

// hits_from_audio a stretch of the stem at a time, so that a stretch's hits are placed while the
// measures around them have its samples at hand and the stem is read back once, not twice. The same
// hits however the stretches are cut.
class AudioHits
{
public:
    // Keeps a reference to `features`: they must outlive this object.
    explicit AudioHits(const StemFeatures& features);

    // Places the onsets before `end_seconds` that are not placed yet.
    void place_until(double end_seconds);

    // The hits of all onsets, the ones left placed first; velocities from the loudest of them all.
    std::vector<StemHit> finish();

private:
    const StemFeatures& features_;
    std::vector<double> onsets_;
    std::size_t placed_ = 0;
    std::vector<StemHit> hits_;
    std::vector<double> peaks_;
    double loudest_ = 0.0;
};

// "Kick", "Snare", "Clap", "Closed Hat", "Open Hat", "Crash", "Ride", "Tom", …; "Perc" for a key the
// General MIDI drum map does not name.
std::string drum_sound_name(int key);

constexpr std::size_t max_drum_one_shots = 16;
constexpr std::size_t max_other_one_shots = 4;

// On drum and percussion stems with MIDI every distinct sound (drum key, and loud and soft takes
// apart where its velocities differ by 24 or more) gets one one-shot, where it is most alone
// (longest before the next hit, then after the last, no other key struck with it), at most 16,
// named "{Sound} {nn}" ("Kick 01", "Closed Hat 02"); a take holding the same sounds struck together
// as an earlier one is passed over, and sounds never heard alone are named together ("Kick + Closed
// Hat"). Without drum keys the most solitary hits are taken, one per sound that does not repeat an
// earlier one (fingerprint similarity below 0.965), at most 16 on drum and percussion stems and 4 on
// others, "{Stem} One-Shot {nn}". Each starts on its attack in the audio within 5 ms before to 15 ms
// after the hit (a hit with no attack there is not in this stem and is passed over) and ends where
// the sound has fallen 50 dB below its peak, 2 ms before the next listed hit or the next attack heard
// in the stem (at least a tenth of its own, 30 ms on or later), or 4 s on, whichever comes first;
// one that would last less than 30 ms is no hit to play and is passed over.
// Section "one_shots"; confidence 0.35 + 0.45 × RMS / level, at most 1.
std::vector<DetectedClip> one_shot_candidates(const StemContext& stem, std::span<const StemHit> hits);

} // namespace ferrow::sampler

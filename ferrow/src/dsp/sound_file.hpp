// Opening an audio file for decoding, shared by the whole-file and the streaming decoder (internal
// to dsp; callers use audio_io.hpp and audio_stream.hpp).
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace ferrow::dsp
{

struct SndfileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SndfileCloser>;

// "Cannot read audio file {path}: {what}".
std::runtime_error audio_error(const std::filesystem::path& path, const std::string& what);

// Opens the file and fills `info`; throws audio_error when libsndfile cannot open it or it reports
// no channels or a sample rate outside the supported range (sample_rate_range.hpp).
SoundFile open_sound_file(const std::filesystem::path& path, SF_INFO& info);

} // namespace ferrow::dsp

#include "dsp/sound_file.hpp"

#include "dsp/sample_rate_range.hpp"

namespace ferrow::dsp
{

std::runtime_error audio_error(const std::filesystem::path& path, const std::string& what)
{
    return std::runtime_error("Cannot read audio file " + path.string() + ": " + what);
}

SoundFile open_sound_file(const std::filesystem::path& path, SF_INFO& info)
{
    SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file)
    {
        throw audio_error(path, sf_strerror(nullptr));
    }
    if (info.channels < 1 || info.samplerate < 1)
    {
        throw audio_error(path, "no channels or no sample rate");
    }
    if (!is_supported_sample_rate(info.samplerate))
    {
        throw audio_error(path, unsupported_sample_rate(info.samplerate));
    }
    return file;
}

} // namespace ferrow::dsp

/*
 * Opens an audio file with libsndfile just long enough to fill an SF_INFO, then turns that into an
 * AudioHeader. probe_audio calls subtype_name for the last field, and a format that the table does
 * not know still yields a header, with no subtype.
 */
#include "discovery/audio_probe.hpp"

#include <sndfile.h>

#include <array>
#include <utility>

namespace ferrow::discovery
{

std::optional<std::string> subtype_name(int format)
{
    // The size must equal the number of rows: a spare slot would hold code 0 and a null name, and
    // a format with zero subtype bits would then build a string from null.
    static constexpr std::array<std::pair<int, const char*>, 34> names = {{
        {SF_FORMAT_PCM_S8, "PCM_S8"},
        {SF_FORMAT_PCM_16, "PCM_16"},
        {SF_FORMAT_PCM_24, "PCM_24"},
        {SF_FORMAT_PCM_32, "PCM_32"},
        {SF_FORMAT_PCM_U8, "PCM_U8"},
        {SF_FORMAT_FLOAT, "FLOAT"},
        {SF_FORMAT_DOUBLE, "DOUBLE"},
        {SF_FORMAT_ULAW, "ULAW"},
        {SF_FORMAT_ALAW, "ALAW"},
        {SF_FORMAT_IMA_ADPCM, "IMA_ADPCM"},
        {SF_FORMAT_MS_ADPCM, "MS_ADPCM"},
        {SF_FORMAT_GSM610, "GSM610"},
        {SF_FORMAT_VOX_ADPCM, "VOX_ADPCM"},
        {SF_FORMAT_NMS_ADPCM_16, "NMS_ADPCM_16"},
        {SF_FORMAT_NMS_ADPCM_24, "NMS_ADPCM_24"},
        {SF_FORMAT_NMS_ADPCM_32, "NMS_ADPCM_32"},
        {SF_FORMAT_G721_32, "G721_32"},
        {SF_FORMAT_G723_24, "G723_24"},
        {SF_FORMAT_G723_40, "G723_40"},
        {SF_FORMAT_DWVW_12, "DWVW_12"},
        {SF_FORMAT_DWVW_16, "DWVW_16"},
        {SF_FORMAT_DWVW_24, "DWVW_24"},
        {SF_FORMAT_DWVW_N, "DWVW_N"},
        {SF_FORMAT_DPCM_8, "DPCM_8"},
        {SF_FORMAT_DPCM_16, "DPCM_16"},
        {SF_FORMAT_VORBIS, "VORBIS"},
        {SF_FORMAT_OPUS, "OPUS"},
        {SF_FORMAT_ALAC_16, "ALAC_16"},
        {SF_FORMAT_ALAC_20, "ALAC_20"},
        {SF_FORMAT_ALAC_24, "ALAC_24"},
        {SF_FORMAT_ALAC_32, "ALAC_32"},
        {SF_FORMAT_MPEG_LAYER_I, "MPEG_LAYER_I"},
        {SF_FORMAT_MPEG_LAYER_II, "MPEG_LAYER_II"},
        {SF_FORMAT_MPEG_LAYER_III, "MPEG_LAYER_III"},
    }};
    // The format also holds container bits: WAV with PCM_24 is 0x010003, and the mask leaves
    // 0x0003.
    const int subtype = format & SF_FORMAT_SUBMASK;
    for (const auto& [code, name] : names)
    {
        if (code == subtype)
        {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<AudioHeader> probe_audio(const std::filesystem::path& path)
{
    // libsndfile expects a zero format field when it opens a non-raw file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        return std::nullopt;
    }
    sf_close(file);
    // The rate is a divisor below, so zero must not get past here.
    if (info.samplerate <= 0 || info.channels <= 0)
    {
        return std::nullopt;
    }
    // The cast precedes the division, so 66150 frames at 44100 Hz give 1.5 seconds, not 1.
    return AudioHeader{info.samplerate, info.channels, info.frames,
                       static_cast<double>(info.frames) / info.samplerate, subtype_name(info.format)};
}

} // namespace ferrow::discovery

#include "analysis_floor.hpp"

#include "dsp/audio_io.hpp"
#include "dsp/stft.hpp"

namespace ferrow::floor_benchmark
{

void decode_and_stft(const std::filesystem::path& audio)
{
    const dsp::MonoAudio decoded = dsp::decode_mono(audio);
    // The transform is computed for every frame whatever the visitor does with it.
    dsp::for_each_power_spectrum(decoded.samples, {}, [](std::size_t, std::span<const float>) {});
}

} // namespace ferrow::floor_benchmark

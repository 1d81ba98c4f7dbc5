// The samples of a stem file read back where clip detection asks for them, in fixed chunks of which
// the most recently used are kept: the stretches of one section's loops and fills, a hit's cut and the
// searches around it overlap, and each chunk of them is read once instead of once per stretch.
#pragma once

#include "export/sampler/clip_measures.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace ferrow::dsp
{
class MonoFile;
}

namespace ferrow::sampler
{

class StemRereads
{
public:
    static constexpr std::size_t chunk_samples = std::size_t{1} << 14;

    // The file as dsp::MonoFile reads it, of `sample_count` samples; at most about
    // `capacity_samples` are kept (never fewer than two chunks). Throws std::runtime_error naming the
    // file when it cannot be opened.
    StemRereads(const std::filesystem::path& path, std::size_t sample_count, std::size_t capacity_samples);
    StemRereads(const StemRereads&) = delete;
    StemRereads& operator=(const StemRereads&) = delete;
    ~StemRereads();

    // Whether every chunk of the range is kept.
    bool holds(SampleRange range);

    // Reads the chunks of `range` that are not kept into the slots of those used longest ago, unless
    // the range is longer than what is kept.
    void bring_in(SampleRange range);

    // Samples [range.first, range.last) of a range inside the stem, brought in first; valid until the
    // next call. Throws std::runtime_error when the file gives fewer samples than before.
    std::span<const float> samples(SampleRange range);

private:
    struct Chunk
    {
        std::size_t index = 0;
        std::size_t last_use = 0;
        std::vector<float> samples;
    };
    Chunk* find(std::size_t index);
    Chunk& free_slot(std::size_t first_wanted, std::size_t end_wanted);
    void read(std::size_t first, std::size_t end, std::vector<float>& into);

    std::unique_ptr<dsp::MonoFile> file_;
    std::size_t sample_count_ = 0;
    std::size_t most_chunks_ = 2;
    std::vector<Chunk> chunks_;
    std::size_t uses_ = 0;
    std::vector<float> joined_; // a range across chunks, or longer than what is kept
};

} // namespace ferrow::sampler

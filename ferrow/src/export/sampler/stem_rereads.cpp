#include "export/sampler/stem_rereads.hpp"

#include "dsp/audio_stream.hpp"

#include <algorithm>
#include <stdexcept>

namespace ferrow::sampler
{

StemRereads::StemRereads(const std::filesystem::path& path, std::size_t sample_count,
                         std::size_t capacity_samples)
    : file_(std::make_unique<dsp::MonoFile>(path)), sample_count_(sample_count),
      most_chunks_(std::max<std::size_t>(2, capacity_samples / chunk_samples))
{
}

StemRereads::~StemRereads() = default;

StemRereads::Chunk* StemRereads::find(std::size_t index)
{
    const auto found = std::find_if(chunks_.begin(), chunks_.end(),
                                    [&](const Chunk& chunk) { return chunk.index == index; });
    return found != chunks_.end() ? &*found : nullptr;
}

// A new slot, or the one used longest ago outside the chunks [first_wanted, end_wanted).
StemRereads::Chunk& StemRereads::free_slot(std::size_t first_wanted, std::size_t end_wanted)
{
    if (chunks_.size() < most_chunks_)
    {
        return chunks_.emplace_back();
    }
    Chunk* oldest = nullptr;
    for (Chunk& chunk : chunks_)
    {
        const bool wanted = chunk.index >= first_wanted && chunk.index < end_wanted;
        if (!wanted && (oldest == nullptr || chunk.last_use < oldest->last_use))
        {
            oldest = &chunk;
        }
    }
    return *oldest;
}

std::vector<float> StemRereads::read(std::size_t first, std::size_t end)
{
    std::vector<float> samples = file_->read(first, end);
    if (samples.size() != end - first)
    {
        throw std::runtime_error("the stem file ended early on a second read");
    }
    return samples;
}

bool StemRereads::holds(SampleRange range)
{
    for (std::size_t index = range.first / chunk_samples; index * chunk_samples < range.last; ++index)
    {
        if (find(index) == nullptr)
        {
            return false;
        }
    }
    return true;
}

void StemRereads::bring_in(SampleRange range)
{
    range.last = std::min(range.last, sample_count_);
    if (range.first >= range.last)
    {
        return;
    }
    const std::size_t first = range.first / chunk_samples;
    const std::size_t end = (range.last - 1) / chunk_samples + 1;
    if (end - first > most_chunks_)
    {
        return;
    }
    ++uses_;
    for (std::size_t index = first; index < end;)
    {
        if (Chunk* kept = find(index))
        {
            kept->last_use = uses_;
            ++index;
            continue;
        }
        std::size_t run_end = index + 1;
        while (run_end < end && find(run_end) == nullptr)
        {
            ++run_end;
        }
        const std::vector<float> run =
            read(index * chunk_samples, std::min(sample_count_, run_end * chunk_samples));
        for (std::size_t at = 0; index < run_end; ++index, at += chunk_samples)
        {
            Chunk& slot = free_slot(first, end);
            slot.index = index;
            slot.last_use = uses_;
            slot.samples.assign(run.begin() + static_cast<std::ptrdiff_t>(at),
                                run.begin() +
                                    static_cast<std::ptrdiff_t>(std::min(run.size(), at + chunk_samples)));
        }
    }
}

std::span<const float> StemRereads::samples(SampleRange range)
{
    if (range.empty())
    {
        return {};
    }
    const std::size_t first = range.first / chunk_samples;
    const std::size_t end = (range.last - 1) / chunk_samples + 1;
    if (end - first > most_chunks_)
    {
        joined_ = read(range.first, range.last);
        return joined_;
    }
    bring_in(range);
    if (end - first == 1)
    {
        return std::span<const float>(find(first)->samples)
            .subspan(range.first - first * chunk_samples, range.size());
    }
    joined_.clear();
    for (std::size_t index = first; index < end; ++index)
    {
        const std::vector<float>& chunk = find(index)->samples;
        const std::size_t from = index == first ? range.first - index * chunk_samples : 0;
        const std::size_t to = std::min(chunk.size(), range.last - index * chunk_samples);
        joined_.insert(joined_.end(), chunk.begin() + static_cast<std::ptrdiff_t>(from),
                       chunk.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return joined_;
}

} // namespace ferrow::sampler

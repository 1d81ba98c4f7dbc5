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

void StemRereads::read(std::size_t first, std::size_t end, std::vector<float>& into)
{
    into.resize(end - first);
    if (file_->read_into(first, into) != into.size())
    {
        throw std::runtime_error("the stem file ended early on a second read");
    }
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
    for (std::size_t index = first; index < end; ++index)
    {
        Chunk* kept = find(index);
        if (kept == nullptr)
        {
            kept = &free_slot(first, end);
            kept->index = index;
            read(index * chunk_samples, std::min(sample_count_, (index + 1) * chunk_samples), kept->samples);
        }
        kept->last_use = uses_;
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
        read(range.first, range.last, joined_);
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

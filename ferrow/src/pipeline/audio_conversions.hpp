// The conversions of a run's audio files, started as soon as the trim offset is known so that they
// overlap with whatever the run still works out (the tempo analysis in silence alignment). Files are
// converted in order, a few at a time; a converted file is synced to the disk while the next ones
// convert. Their results are collected in the same order.
#pragma once

#include "audio/audio_processing.hpp"
#include "models/config.hpp"
#include "models/models.hpp"
#include "pipeline/conversion_turns.hpp"

#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <future>
#include <mutex>
#include <vector>

namespace ferrow::pipeline
{

// The full mix first, then the stems in inventory order.
std::vector<const models::DiscoveredFile*> audio_in_order(const models::ProjectInventory& inventory);

class AudioConversions
{
public:
    // Starts converting every audio file of `inventory` into `config`'s stems folder, trimmed by
    // `trim_offset` seconds. The inventory and config must outlive the conversions.
    AudioConversions(const models::ProjectInventory& inventory, const config::TavrinPrepConfig& config,
                     double trim_offset);
    AudioConversions(const AudioConversions&) = delete;
    AudioConversions& operator=(const AudioConversions&) = delete;
    // Waits for the conversions still running.
    ~AudioConversions() = default;

    double trim_offset() const { return trim_offset_; }
    const std::vector<const models::DiscoveredFile*>& files() const { return files_; }

    // Waits for file `index` and rethrows its failure. After a fault of the output location no
    // further file is started, and each of them fails with that fault.
    audio_processing::ProcessedAudio take(std::size_t index);

private:
    void work();
    // The fault of the output location met so far, keeping the first of `fault` and the earlier one.
    std::exception_ptr location_fault(std::exception_ptr fault = nullptr);

    const config::TavrinPrepConfig& config_;
    double trim_offset_;
    std::vector<const models::DiscoveredFile*> files_;
    std::vector<std::filesystem::path> paths_;
    std::vector<std::promise<audio_processing::ProcessedAudio>> results_;
    std::vector<std::future<audio_processing::ProcessedAudio>> taken_;
    ConversionTurns turns_;
    std::atomic<std::size_t> next_{0};
    std::mutex fault_mutex_;
    std::exception_ptr location_fault_;      // the first fault of the output location, under fault_mutex_
    std::vector<std::future<void>> workers_; // last, so that it is joined before the rest goes
};

} // namespace ferrow::pipeline

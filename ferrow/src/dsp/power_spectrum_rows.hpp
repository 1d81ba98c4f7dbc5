// The power spectra of a signal handed over block by block, each reduced to a short row of values
// (a frame's mel bands, its pitch classes) on several threads while the signal is still being read,
// so that a long file's transforms keep a few cores busy instead of one. The frames and their values
// are PowerSpectrumStream's; the rows come back in frame order on the thread that pushes, so whatever
// collects them needs no lock and gets the same numbers with any number of threads.
#pragma once

#include "dsp/stft.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ferrow::dsp
{

class PowerSpectrumRows
{
public:
    // Writes the row of one frame from its power spectrum |X|² (n_fft / 2 + 1 values). Runs on several
    // threads at once, so it may only read what it shares with the caller.
    using Reduce = std::function<void(std::span<const float> power, std::span<float> row)>;
    // Rows of `width` values of frames first_frame, first_frame + 1, ..., in frame order across calls;
    // the span is valid only during the call.
    using Take = std::function<void(std::size_t first_frame, std::span<const float> rows)>;

    // `workers` threads transform frames beside the caller's; with 0 or 1 every frame is transformed
    // on the calling thread as it becomes final.
    PowerSpectrumRows(const StftConfig& config, std::size_t width, std::size_t workers, Reduce reduce,
                      Take take);
    PowerSpectrumRows(const PowerSpectrumRows&) = delete;
    PowerSpectrumRows& operator=(const PowerSpectrumRows&) = delete;
    // Rows not yet taken are dropped (after an exception); the threads are stopped and joined.
    ~PowerSpectrumRows();

    // Takes every row that is ready; waits only when many batches are still being transformed.
    // Rethrows what a reduction threw.
    void push(std::span<const float> block);
    // Takes the rows of all frames once the whole signal is in.
    void finish();

private:
    struct Batch;
    class Workers;

    void start_batch(std::size_t frames, bool last);
    void compute(Batch& batch, RealFft& fft, std::vector<float>& power) const;
    void take_ready(bool everything);
    bool take_first(bool wait);

    StftConfig config_;
    std::size_t width_;
    Reduce reduce_;
    Take take_;
    std::vector<float> window_;
    std::vector<float> held_;
    std::size_t held_from_ = 0; // index of held_[0] in the signal
    std::size_t received_ = 0;
    std::size_t next_frame_ = 0; // the first frame not yet in a batch
    std::unique_ptr<RealFft> own_fft_;
    std::vector<float> own_power_;
    std::unique_ptr<Workers> workers_; // none when the caller transforms every frame itself
};

} // namespace ferrow::dsp

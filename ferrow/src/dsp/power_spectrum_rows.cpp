#include "dsp/power_spectrum_rows.hpp"

#include "dsp/fft.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace ferrow::dsp
{
namespace
{

// Enough transforms to outweigh handing a batch over, few enough that the samples copied for the
// batches in flight stay small (some 140 KB each at n_fft 2048).
constexpr std::size_t frames_per_batch = 64;

} // namespace

// The frames [first_frame, first_frame + frames) of a signal of `length` samples, with a copy of the
// samples they read.
struct PowerSpectrumRows::Batch
{
    std::size_t first_frame = 0;
    std::size_t frames = 0;
    std::size_t length = 0;
    std::size_t held_from = 0;
    std::vector<float> samples;
    std::vector<float> rows;
    bool done = false;
    std::exception_ptr failure;
};

// Threads that transform batches in any order, and the batches in frame order until they are taken.
class PowerSpectrumRows::Workers
{
public:
    Workers(const PowerSpectrumRows& owner, std::size_t count) : owner_(owner)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            ffts_.push_back(std::make_unique<RealFft>(owner.config_.n_fft));
        }
        try
        {
            for (std::size_t i = 0; i < count; ++i)
            {
                threads_.emplace_back([this, i] { work(*ffts_[i]); });
            }
        }
        catch (...)
        {
            stop();
            throw;
        }
    }

    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() { stop(); }

    std::size_t most_in_flight() const { return 2 * threads_.size() + 2; }

    void add(std::unique_ptr<Batch> batch)
    {
        {
            const std::lock_guard lock(mutex_);
            waiting_.push_back(batch.get());
            in_order_.push_back(std::move(batch));
        }
        work_ready_.notify_one();
    }

    // The first batch in frame order once it is transformed, or none when there is none or (unless
    // `wait`) it is not done yet.
    std::unique_ptr<Batch> next_done(bool wait)
    {
        std::unique_lock lock(mutex_);
        if (in_order_.empty())
        {
            return nullptr;
        }
        Batch& first = *in_order_.front();
        if (!first.done && !wait)
        {
            return nullptr;
        }
        batch_done_.wait(lock, [&] { return first.done; });
        std::unique_ptr<Batch> batch = std::move(in_order_.front());
        in_order_.pop_front();
        return batch;
    }

    std::size_t in_flight() const
    {
        const std::lock_guard lock(mutex_);
        return in_order_.size();
    }

private:
    void work(RealFft& fft)
    {
        std::vector<float> power(owner_.config_.n_fft / 2 + 1);
        std::unique_lock lock(mutex_);
        for (;;)
        {
            work_ready_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
            {
                return;
            }
            Batch* batch = waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            try
            {
                owner_.compute(*batch, fft, power);
            }
            catch (...)
            {
                batch->failure = std::current_exception();
            }
            lock.lock();
            batch->done = true;
            batch_done_.notify_all();
        }
    }

    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_all();
        for (std::thread& thread : threads_)
        {
            thread.join();
        }
        threads_.clear();
    }

    const PowerSpectrumRows& owner_;
    std::vector<std::unique_ptr<RealFft>> ffts_;
    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable batch_done_;
    std::deque<Batch*> waiting_;
    std::deque<std::unique_ptr<Batch>> in_order_;
    bool stopping_ = false;
};

PowerSpectrumRows::PowerSpectrumRows(const StftConfig& config, std::size_t width, std::size_t workers,
                                     Reduce reduce, Take take)
    : config_(config), width_(width), reduce_(std::move(reduce)), take_(std::move(take))
{
    if (config.n_fft < 2 || config.hop == 0)
    {
        throw std::invalid_argument("STFT needs n_fft >= 2 and hop >= 1");
    }
    window_ = hann_window(config.n_fft);
    if (workers > 1)
    {
        workers_ = std::make_unique<Workers>(*this, workers);
    }
    else
    {
        own_fft_ = std::make_unique<RealFft>(config.n_fft);
        own_power_.resize(config.n_fft / 2 + 1);
    }
}

PowerSpectrumRows::~PowerSpectrumRows() = default;

void PowerSpectrumRows::push(std::span<const float> block)
{
    held_.insert(held_.end(), block.begin(), block.end());
    received_ += block.size();
    // A frame is final once its window is in, and for a frame that reaches before the signal without a
    // lead-in, once its mirror image is in too.
    const auto final = [&](std::size_t frame)
    {
        const std::ptrdiff_t start = stft_frame_start(frame, config_);
        return start + static_cast<std::ptrdiff_t>(config_.n_fft) <= static_cast<std::ptrdiff_t>(received_) &&
               (start >= 0 || config_.lead_in > 0 || -start < static_cast<std::ptrdiff_t>(received_));
    };
    const std::size_t batch = workers_ ? frames_per_batch : 1;
    while (final(next_frame_ + batch - 1))
    {
        start_batch(batch, false);
    }
    // The frames left for the end may mirror samples from up to a window before the next one.
    const auto reach = static_cast<std::ptrdiff_t>(config_.n_fft + config_.hop);
    const auto keep_from =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, stft_frame_start(next_frame_, config_) - reach));
    // What no frame reads any more goes once it is most of what is held, not at every block.
    if (2 * (keep_from - held_from_) >= held_.size())
    {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(keep_from - held_from_));
        held_from_ = keep_from;
    }
    take_ready(false);
}

void PowerSpectrumRows::finish()
{
    const std::size_t frames = stft_frame_count(received_, config_);
    while (next_frame_ < frames)
    {
        start_batch(std::min(frames_per_batch, frames - next_frame_), true);
    }
    take_ready(true);
}

// A batch of the next frames. Frames inside the signal read only their own window; the last ones
// may mirror anything held, so they get all of it.
void PowerSpectrumRows::start_batch(std::size_t frames, bool last)
{
    auto batch = std::make_unique<Batch>();
    batch->first_frame = next_frame_;
    batch->frames = frames;
    batch->length = received_;
    const std::ptrdiff_t first_start = stft_frame_start(next_frame_, config_);
    const auto first_read = std::max<std::ptrdiff_t>(0, first_start);
    // A frame that starts before the signal without a lead-in mirrors it as far in as it starts out.
    const std::ptrdiff_t mirrored_end = config_.lead_in == 0 ? 1 - first_start : 0;
    const auto end_read = std::max<std::ptrdiff_t>(
        {0, mirrored_end,
         stft_frame_start(next_frame_ + frames - 1, config_) + static_cast<std::ptrdiff_t>(config_.n_fft)});
    batch->held_from = last ? held_from_ : std::max(held_from_, static_cast<std::size_t>(first_read));
    const std::size_t end =
        last ? held_from_ + held_.size() : std::max(batch->held_from, static_cast<std::size_t>(end_read));
    batch->samples.assign(held_.begin() + static_cast<std::ptrdiff_t>(batch->held_from - held_from_),
                          held_.begin() + static_cast<std::ptrdiff_t>(end - held_from_));
    next_frame_ += frames;
    if (!workers_)
    {
        compute(*batch, *own_fft_, own_power_);
        take_(batch->first_frame, batch->rows);
        return;
    }
    while (workers_->in_flight() >= workers_->most_in_flight())
    {
        take_first(true);
    }
    workers_->add(std::move(batch));
}

void PowerSpectrumRows::compute(Batch& batch, RealFft& fft, std::vector<float>& power) const
{
    batch.rows.assign(batch.frames * width_, 0.0f);
    for (std::size_t i = 0; i < batch.frames; ++i)
    {
        load_stft_frame(batch.samples, batch.held_from, batch.length, batch.first_frame + i, config_, window_,
                        fft.time());
        fft.forward();
        const auto bins = fft.spectrum();
        for (std::size_t k = 0; k < bins.size(); ++k)
        {
            power[k] = std::norm(bins[k]);
        }
        reduce_(power, std::span<float>(batch.rows).subspan(i * width_, width_));
    }
}

// Hands transformed batches to `take` in frame order: all of them, or only those done already.
void PowerSpectrumRows::take_ready(bool everything)
{
    while (workers_ && take_first(everything))
    {
    }
}

bool PowerSpectrumRows::take_first(bool wait)
{
    const std::unique_ptr<Batch> batch = workers_->next_done(wait);
    if (!batch)
    {
        return false;
    }
    if (batch->failure)
    {
        std::rethrow_exception(batch->failure);
    }
    take_(batch->first_frame, batch->rows);
    return true;
}

} // namespace ferrow::dsp

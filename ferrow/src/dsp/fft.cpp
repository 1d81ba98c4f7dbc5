/*
 * Wraps a pair of FFTW plans bound to two buffers that live as long as the object. The constructor
 * validates the size, allocates, then plans under a shared lock; forward and inverse run the
 * stored plans without locking.
 */
#include "dsp/fft.hpp"

#include <fftw3.h>

#include <mutex>
#include <new>
#include <stdexcept>

namespace ferrow::dsp
{
namespace
{
// FFTW's planner keeps global state and is not thread-safe; executing plans is.
std::mutex planner_mutex;

template <typename T>
T* allocate(std::size_t count)
{
    void* memory = fftwf_malloc(sizeof(T) * count);
    if (memory == nullptr)
    {
        throw std::bad_alloc();
    }
    return static_cast<T*>(memory);
}

// Runs in the first member initialiser, so a bad size throws before anything is allocated.
std::size_t checked_size(std::size_t size)
{
    if (size < 2)
    {
        throw std::invalid_argument("FFT size must be at least 2");
    }
    return size;
}
} // namespace

void RealFft::FftwDeleter::operator()(void* memory) const
{
    fftwf_free(memory);
}

RealFft::RealFft(std::size_t size)
    : size_(checked_size(size)), time_(allocate<float>(size)),
      spectrum_(allocate<std::complex<float>>(size / 2 + 1))
{
    // std::complex<float> and fftwf_complex share one layout, a real and an imaginary float.
    auto* bins = reinterpret_cast<fftwf_complex*>(spectrum_.get());
    const int n = static_cast<int>(size);
    std::lock_guard lock(planner_mutex);
    forward_plan_ = fftwf_plan_dft_r2c_1d(n, time_.get(), bins, FFTW_ESTIMATE);
    inverse_plan_ = fftwf_plan_dft_c2r_1d(n, bins, time_.get(), FFTW_ESTIMATE);
}

RealFft::~RealFft()
{
    // Destroying plans touches planner state too, so it takes the same lock.
    std::lock_guard lock(planner_mutex);
    fftwf_destroy_plan(forward_plan_);
    fftwf_destroy_plan(inverse_plan_);
}

void RealFft::forward()
{
    fftwf_execute(forward_plan_);
}

void RealFft::inverse()
{
    fftwf_execute(inverse_plan_);
}

} // namespace ferrow::dsp

#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

struct fftwf_plan_s;

namespace ferrow::dsp
{

// One real-input FFT of a fixed size with its own aligned buffers (single precision, FFTW).
// Write samples into time(), call forward(), read spectrum() (size / 2 + 1 bins, unscaled).
// inverse() turns spectrum() back into time(), scaled by size() as FFTW leaves it, and overwrites
// the spectrum. One object serves one thread; different objects may run on different threads.
class RealFft
{
public:
    explicit RealFft(std::size_t size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t size() const { return size_; }
    std::span<float> time() { return {time_.get(), size_}; }
    std::span<std::complex<float>> spectrum() { return {spectrum_.get(), size_ / 2 + 1}; }

    void forward();
    void inverse();

private:
    struct FftwDeleter
    {
        void operator()(void* memory) const;
    };

    std::size_t size_;
    std::unique_ptr<float[], FftwDeleter> time_;
    std::unique_ptr<std::complex<float>[], FftwDeleter> spectrum_;
    fftwf_plan_s* forward_plan_;
    fftwf_plan_s* inverse_plan_;
};

} // namespace ferrow::dsp

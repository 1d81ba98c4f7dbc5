// ferrow: prepares Tavrin song exports for Ableton Live and the Tavrin Sampler.
#include "cli/cli.hpp"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace
{

// glibc raises its mmap threshold to the largest block freed so far, and from then on keeps the
// freed space of blocks that size on its heaps rather than handing it back: the stems' analysis
// and conversions would leave tens of MB held through the clip detection that follows them in
// one run. With a fixed threshold, blocks of a few MB and more (whole envelopes, spectra, chunks of
// audio) are mapped on their own and returned when freed; smaller ones stay on the heaps.
void return_large_blocks_when_freed()
{
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    return_large_blocks_when_freed();
    return ferrow::cli::run(argc, argv);
}

// Reading hostile manifest values must stay linear in their length: a pad colour of 400 000 "#"
// once took 36 s, and the nesting check runs over every manifest and saved state before parsing.
#include "package/LenientJson.h"
#include "package/UntrustedFiles.h"

#include <benchmark/benchmark.h>

namespace
{
void colourAfterManyHashes(benchmark::State& state)
{
    const auto text = juce::String::repeatedString("#", static_cast<int>(state.range(0))) + "ff735d";
    for (auto _ : state)
        benchmark::DoNotOptimize(LenientJson::readColour(text));
    state.SetComplexityN(state.range(0));
}

void nestingDepthOfADeepDocument(benchmark::State& state)
{
    const auto levels = static_cast<int>(state.range(0));
    const auto text =
        juce::String::repeatedString("[\"{\", ", levels) + juce::String::repeatedString("]", levels);
    for (auto _ : state)
        benchmark::DoNotOptimize(UntrustedFiles::jsonNestingDepth(text, levels));
    state.SetComplexityN(state.range(0));
}
} // namespace

BENCHMARK(colourAfterManyHashes)->RangeMultiplier(4)->Range(25000, 400000)->Complexity(benchmark::oN);
BENCHMARK(nestingDepthOfADeepDocument)->RangeMultiplier(4)->Range(25000, 400000)->Complexity(benchmark::oN);

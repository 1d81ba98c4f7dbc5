#include "engine/LoopGroupKeys.h"
#include "engine/LaunchGrid.h"

LoopGroupKeys::LoopGroupKeys(const SamplerPackage& package)
{
    for (const auto& bank : package.banks)
        for (const auto& pad : bank.pads)
            if (!keys.contains(pad.colour.getARGB()))
                keys.emplace(pad.colour.getARGB(), LaunchGrid::loopGroupKey(pad));
}

juce::String LoopGroupKeys::keyFor(const PadAssignment& pad) const
{
    if (const auto found = keys.find(pad.colour.getARGB()); found != keys.end())
        return found->second;
    return LaunchGrid::loopGroupKey(pad);
}

#include "floor_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace ferrow::floor_benchmark
{
namespace
{

std::string row(int scale, std::string_view run, const RunCost& cost, double floor, double goal)
{
    const double ratio = cost.seconds / floor;
    return fmt::format("{:>5}x  {:<38} {:>8.2f} {:>8.2f} {:>7.2f} {:>6} {:>8.1f}\n", scale, run, cost.seconds,
                       floor, ratio, fmt::format("{}{:.1f}", ratio <= goal ? "<=" : "> ", goal),
                       cost.peak_megabytes);
}

std::string floor_row(int scale, std::string_view run, double seconds, std::string peak)
{
    return fmt::format("{:>5}x  {:<38} {:>8.2f} {:>8} {:>7} {:>6} {:>8}\n", scale, run, seconds, "", "", "",
                       peak);
}

std::string growth(std::string_view run, double shortest, double longest, double goal)
{
    const double ratio = longest / shortest;
    return fmt::format("  {:<38} {:>6.1f} -> {:>6.1f} MB  {:>5.2f}  (goal <= {:.1f}{})\n", run, shortest,
                       longest, ratio, goal, ratio <= goal ? "" : ", missed");
}

} // namespace

double median(std::vector<double> values)
{
    if (values.empty())
    {
        throw std::invalid_argument("a median needs at least one value");
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

std::string floor_table(const std::vector<LengthFigures>& lengths, const Goals& goals, int repeats)
{
    if (lengths.empty())
    {
        return {};
    }
    std::string table =
        fmt::format("ferrow against its floor: a mix and six stems of {:.0f} s at 1x (44.1 kHz 24-bit), "
                    "median of {} run{}\n\n",
                    lengths.front().song_seconds / lengths.front().scale, repeats, repeats == 1 ? "" : "s");
    table += fmt::format("{:>6}  {:<38} {:>8} {:>8} {:>7} {:>6} {:>8}\n", "length", "run", "seconds", "floor",
                         "xfloor", "goal", "peak MB");
    for (const LengthFigures& length : lengths)
    {
        const double floor = length.conversion_floor.seconds;
        table += floor_row(length.scale, "floor: ffmpeg to 48 kHz float, 4 at once", floor,
                           fmt::format("{:.1f}", length.conversion_floor.peak_megabytes));
        table += row(length.scale, "ferrow process", length.process, floor, goals.process);
        table += row(length.scale, "ferrow export-sampler --process-first", length.export_sampler, floor,
                     goals.export_sampler);
        table += floor_row(length.scale, "floor: decode + one STFT pass", length.analysis_floor, "");
        table += row(length.scale, "ferrow analyze", length.analyze, length.analysis_floor, goals.analyze);
    }
    const LengthFigures& shortest = lengths.front();
    const LengthFigures& longest = lengths.back();
    table += fmt::format("\npeak memory at {}x over {}x:\n", longest.scale, shortest.scale);
    table += growth("ferrow process", shortest.process.peak_megabytes, longest.process.peak_megabytes,
                    goals.memory_growth);
    table += growth("ferrow export-sampler --process-first", shortest.export_sampler.peak_megabytes,
                    longest.export_sampler.peak_megabytes, goals.memory_growth);
    table += growth("floor: ffmpeg", shortest.conversion_floor.peak_megabytes,
                    longest.conversion_floor.peak_megabytes, goals.memory_growth);
    table +=
        "\npeak MB: the largest resident set of any one process of the run (ferrow or an ffmpeg it runs)\n";
    return table;
}

} // namespace ferrow::floor_benchmark

/*
 * Turns a list of wanted file names into an equally long list without repeats, numbering a later
 * duplicate until its name is free.
 */
#include "pipeline/output_names.hpp"

#include <set>

namespace ferrow::pipeline
{
namespace
{

std::string numbered(const std::string& name, int number)
{
    const std::size_t dot = name.find('.');
    const std::size_t split = dot == std::string::npos ? name.size() : dot;
    return name.substr(0, split) + "_" + std::to_string(number) + name.substr(split);
}

} // namespace

std::vector<std::string> distinct_file_names(const std::vector<std::string>& names)
{
    const std::set<std::string> asked(names.begin(), names.end());
    std::set<std::string> taken;
    std::vector<std::string> result;
    result.reserve(names.size());
    for (const std::string& name : names)
    {
        std::string chosen = name;
        int number = 1;
        // For a.wav, a.wav, a_2.wav the second entry passes over a_2.wav, which the third asks
        // for, and becomes a_3.wav.
        while (taken.contains(chosen) || (chosen != name && asked.contains(chosen)))
        {
            // Built from the original name each time, giving a_3 and not a_2_3.
            chosen = numbered(name, ++number);
        }
        taken.insert(chosen);
        result.push_back(std::move(chosen));
    }
    return result;
}

} // namespace ferrow::pipeline

/*
 * Pairs original stems with generated ones by instrument key, measures both and picks one of each
 * pair. run_choose_stems drives the chain: compare_stems joins the two folders, compare decodes
 * and measures each pair and lets recommend decide, and apply_choices copies the picks. All of
 * them work on one StemComparisonResult, so comparing has to precede applying, and the report
 * comes last. A stem found on one side alone is chosen with confidence 1.0, without scoring.
 */
#include "analysis/stem_choice.hpp"

#include "dsp/audio_io.hpp"
#include "dsp/rms.hpp"
#include "dsp/similarity.hpp"
#include "dsp/spectral_centroid.hpp"
#include "files/output_error.hpp"
#include "files/whole_file.hpp"
#include "models/reporting.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace ferrow::stem_choice
{
namespace
{

namespace fs = std::filesystem;
using models::StemComparisonEntry;

// The sample rate both stems of a pair are compared at.
constexpr int comparison_rate = 22050;

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, so the lambda takes unsigned
    // char; bytes above 0x7F could otherwise arrive negative.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool is_wav(const fs::path& path)
{
    return lower(path.extension().string()) == ".wav";
}

// The ".wav" files of a folder by key, in code-point order of their names; a later file with the
// same key replaces an earlier one.
template <typename KeyOf>
std::map<std::string, fs::path> wav_files(const fs::path& folder, KeyOf&& key_of)
{
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        if (entry.is_regular_file() && is_wav(entry.path()))
            paths.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes the winner of a duplicate key
    // repeatable. Of "01_drums.wav" and "02_drums.wav", the second keeps the key "drums".
    std::sort(paths.begin(), paths.end());
    std::map<std::string, fs::path> files;
    for (const fs::path& path : paths)
    {
        // An empty optional from `key_of` leaves the file out, which is how compare_stems skips
        // originals without an underscore.
        if (const auto key = key_of(path.stem().string()))
            files[*key] = path;
    }
    return files;
}

// An unknown instrument name is no error: it becomes OTHER, so entries with different keys can
// share that type.
models::StemType stem_type_of(const std::string& key)
{
    try
    {
        return models::enum_from_string<models::StemType>(key);
    }
    catch (const std::invalid_argument&)
    {
        return models::StemType::OTHER;
    }
}

struct DecodedStem
{
    dsp::MonoAudio audio;
    models::StemComparisonMetrics metrics;
};

DecodedStem decode(const fs::path& path)
{
    DecodedStem stem{dsp::decode_mono(path), {}};
    stem.metrics = measure(stem.audio.samples, stem.audio.sample_rate);
    return stem;
}

std::vector<float> at_comparison_rate(const dsp::MonoAudio& audio)
{
    return dsp::resample(audio.samples, audio.sample_rate, comparison_rate);
}

// At least one pointer must be non-null, as the last branch dereferences `generated` untested.
// compare_stems meets this because a key enters its map together with a path.
StemComparisonEntry compare(const std::string& key, const fs::path* original, const fs::path* generated)
{
    StemComparisonEntry entry;
    entry.stem_type = stem_type_of(key);
    if (original && generated)
    {
        const DecodedStem a = decode(*original);
        const DecodedStem b = decode(*generated);
        // The metrics are taken at each file's own rate, but cosine similarity compares values
        // position by position, so both signals are first brought to one rate.
        const double similarity =
            dsp::cosine_similarity(at_comparison_rate(a.audio), at_comparison_rate(b.audio));
        entry.original_path = *original;
        entry.generated_path = *generated;
        entry.original_metrics = a.metrics;
        entry.generated_metrics = b.metrics;
        entry.original_metrics->correlation = similarity;
        entry.generated_metrics->correlation = similarity;
        recommend(entry);
    }
    else if (original)
    {
        entry.original_path = *original;
        entry.original_metrics = decode(*original).metrics;
        entry.recommendation = "original";
        entry.confidence = 1.0;
    }
    else
    {
        entry.generated_path = *generated;
        entry.generated_metrics = decode(*generated).metrics;
        entry.recommendation = "generated";
        entry.confidence = 1.0;
    }
    return entry;
}

std::string summary(const models::StemComparisonResult& result)
{
    const auto originals =
        std::count_if(result.comparisons.begin(), result.comparisons.end(),
                      [](const StemComparisonEntry& e) { return e.recommendation == "original"; });
    const auto generated = static_cast<std::ptrdiff_t>(result.comparisons.size()) - originals;
    return fmt::format("{} original, {} generated", originals, generated);
}

double mean_confidence(const models::StemComparisonResult& result)
{
    const double sum = std::accumulate(result.comparisons.begin(), result.comparisons.end(), 0.0,
                                       [](double total, const StemComparisonEntry& entry)
                                       { return total + entry.confidence; });
    // Needs at least one comparison, else this is 0 divided by 0; run_choose_stems checks for that
    // before calling.
    return sum / static_cast<double>(result.comparisons.size());
}

} // namespace

models::StemComparisonMetrics measure(std::span<const float> samples, double sample_rate)
{
    models::StemComparisonMetrics metrics;
    if (!samples.empty())
    {
        // Summed in double, since a float total would lose precision over a long file. Samples 0.6
        // and -0.8 sum to 1.0, which gives a mean of 0.5 and an RMS of about 0.707.
        const double squares = std::accumulate(
            samples.begin(), samples.end(), 0.0,
            [](double total, float x) { return total + static_cast<double>(x) * static_cast<double>(x); });
        metrics.rms_energy = std::sqrt(squares / static_cast<double>(samples.size()));
        const std::vector<float> centroids = dsp::spectral_centroid(samples, sample_rate);
        metrics.spectral_centroid_mean =
            std::accumulate(centroids.begin(), centroids.end(), 0.0) / static_cast<double>(centroids.size());
    }
    const std::vector<float> rms = dsp::frame_rms(samples);
    const float loudest = rms.empty() ? 0.0f : *std::max_element(rms.begin(), rms.end());
    // Covers both no frames and all-zero frames. Without this exit the first would divide by zero,
    // and the second would find no frame below 1 % of 0 and so report a silence ratio of 0.
    if (loudest <= 0.0f)
    {
        metrics.silence_ratio = 1.0;
        return metrics;
    }
    const auto quiet =
        std::count_if(rms.begin(), rms.end(), [&](float value) { return value < 0.01f * loudest; });
    metrics.silence_ratio = static_cast<double>(quiet) / static_cast<double>(rms.size());
    return metrics;
}

void recommend(StemComparisonEntry& entry)
{
    // Both metrics must be filled in before the call, because dereferencing an empty optional is
    // undefined; compare sets them just before.
    const models::StemComparisonMetrics& original = *entry.original_metrics;
    const models::StemComparisonMetrics& generated = *entry.generated_metrics;
    int original_points = 0;
    int generated_points = 0;
    (original.silence_ratio < generated.silence_ratio ? original_points : generated_points) += 1;
    (original.rms_energy > generated.rms_energy ? original_points : generated_points) += 1;
    entry.recommendation = original_points >= generated_points ? "original" : "generated";
    // Two points are always handed out, so the split is 2:0 or 1:1 and the confidence 1.0 or 0.0.
    // Silence 0.1 against 0.3 with energy 0.2 against 0.1 gives the original both points; with the
    // energies swapped it wins the 1:1 tie at confidence 0.
    entry.confidence = std::abs(original_points - generated_points) / 2.0;
}

models::StemComparisonResult compare_stems(const fs::path& stems_dir, const fs::path& generated_dir)
{
    models::StemComparisonResult result;
    if (!fs::is_directory(generated_dir))
        return result;
    const auto generated = wav_files(
        generated_dir, [](const std::string& stem) -> std::optional<std::string> { return lower(stem); });
    const auto originals = wav_files(stems_dir,
                                     [](const std::string& stem) -> std::optional<std::string>
                                     {
                                         // Cuts at the first underscore, so "01_lead_vocals"
                                         // yields "lead_vocals" and later underscores stay in the
                                         // key.
                                         const std::size_t underscore = stem.find('_');
                                         if (underscore == std::string::npos)
                                             return std::nullopt;
                                         return lower(stem.substr(underscore + 1));
                                     });
    // Joins both maps by key; a side without a file keeps the null pointer that operator[]
    // creates. The pointers refer to paths inside `originals` and `generated`, so those maps must
    // stay alive and unchanged until the loop over `pairs` ends.
    std::map<std::string, std::pair<const fs::path*, const fs::path*>> pairs;
    for (const auto& [key, path] : originals)
        pairs[key].first = &path;
    for (const auto& [key, path] : generated)
        pairs[key].second = &path;
    for (const auto& [key, pair] : pairs)
        result.comparisons.push_back(compare(key, pair.first, pair.second));
    return result;
}

std::vector<fs::path> apply_choices(models::StemComparisonResult& result, const fs::path& stems_dir,
                                    bool dry_run)
{
    std::vector<fs::path> applied;
    for (const StemComparisonEntry& entry : result.comparisons)
    {
        const std::optional<fs::path>& chosen =
            entry.recommendation == "generated" ? entry.generated_path : entry.original_path;
        if (!chosen || !fs::exists(*chosen))
            continue;
        const fs::path destination = stems_dir / chosen->filename();
        // A chosen original normally already lies at its destination, and equivalent() keeps it
        // from being copied onto itself. The existence test comes first because equivalent() can
        // fail on a missing file. Skipped copies still count as applied below.
        if (!dry_run && !(fs::exists(destination) && fs::equivalent(*chosen, destination)))
            files::copy_whole(*chosen, destination);
        applied.push_back(destination);
    }
    result.applied = true;
    return applied;
}

std::pair<models::StemComparisonResult, models::FeatureInvocation>
run_choose_stems(const config::TavrinPrepConfig& config, bool apply)
{
    models::StemComparisonResult result;
    models::FeatureInvocation invocation;
    invocation.feature = "choose_stems";
    invocation.mode = apply ? "apply" : "report";
    try
    {
        result = compare_stems(config.stems_dir(), config.generated_stems_dir());
        if (apply)
            invocation.output_files = apply_choices(result, config.stems_dir(), config.dry_run);
        // Written after apply_choices so that the serialised result already has `applied` set.
        if (!config.dry_run)
            invocation.output_files.push_back(
                reporting::write_json_report(models::to_json(result), "stem_comparison.json", config));
        if (!result.comparisons.empty())
        {
            invocation.recommendation = summary(result);
            invocation.confidence = mean_confidence(result);
        }
    }
    catch (const files::OutputLocationError&)
    {
        throw; // stops the whole run, not only this feature
    }
    catch (const std::exception& error)
    {
        // Handlers are tried in order, so this general one must stay behind the one for
        // OutputLocationError. Whatever `result` held when the error struck is still returned.
        invocation.warnings.push_back(fmt::format("choose-stems failed: {}", error.what()));
    }
    return {std::move(result), std::move(invocation)};
}

} // namespace ferrow::stem_choice

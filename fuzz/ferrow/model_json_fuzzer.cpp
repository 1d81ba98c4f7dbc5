// Any text as one of the JSON documents ferrow reads back: the run manifest, a section of the
// sections report and a sampler package manifest. A document either reads or fails with an
// exception the caller turns into a message; a record that reads writes the same JSON again after
// one more round, and the report writer prints any document.
#include "fuzz_entry.h"
#include "models/feature_results.hpp"
#include "models/model_json.hpp"
#include "models/models.hpp"
#include "models/reporting.hpp"
#include "models/sampler_records.hpp"

#include <cstdint>
#include <exception>

namespace
{
using namespace ferrow::models;

template <Record R>
void read_and_write_back(const Json& json)
{
    R record;
    try
    {
        record = from_json<R>(json);
    }
    catch (const std::exception&)
    {
        return;
    }
    const Json written = to_json(record);
    if (to_json(from_json<R>(written)) != written)
    {
        __builtin_trap();
    }
    static_cast<void>(ferrow::reporting::report_text(written));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Json json = Json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
    {
        return 0;
    }
    read_and_write_back<ProcessingManifest>(json);
    read_and_write_back<Section>(json);
    read_and_write_back<SamplerPackageManifest>(json);
    static_cast<void>(ferrow::reporting::report_text(json));
    return 0;
}

// Marker used in the records' field lists for fields that must be present when a record is read.
#pragma once

namespace ferrow::models
{

struct RequiredField
{
};
inline constexpr RequiredField required{};

} // namespace ferrow::models

/*
 * Converts single values between C++ and JSON and builds the field paths used in error messages.
 * The templates in the header walk records, lists and optionals and end in these overloads for the
 * plain values. Each decode checks the JSON type before it reads, so a mismatch surfaces as a
 * JsonFieldError with the field's path and not as the JSON library's own exception.
 */
#include "models/model_json.hpp"

#include <cmath>
#include <limits>

namespace ferrow::models
{

// The path is kept apart from the message and is not added to what(), so a caller that wants it in
// the text must put it there.
JsonFieldError::JsonFieldError(std::string field, const std::string& message)
    : std::runtime_error(message), field_(std::move(field))
{
}

namespace json_detail
{

// An empty `where` stands for the document itself and gets no leading dot: "" and "bpm" give
// "bpm", while "stems[0]" and "stem_type" give "stems[0].stem_type".
std::string member_path(const std::string& where, const char* key)
{
    return where.empty() ? std::string(key) : where + "." + key;
}

std::string element_path(const std::string& where, std::size_t index)
{
    return where + "[" + std::to_string(index) + "]";
}

void throw_wrong_type(const Json& json, const char* expected, const std::string& where)
{
    const std::string subject = where.empty() ? "the document" : "field '" + where + "'";
    throw JsonFieldError(where, subject + " must be " + expected + ", not " + json.type_name());
}

Json encode(bool value)
{
    return value;
}

Json encode(std::int64_t value)
{
    return value;
}

Json encode(double value)
{
    return value;
}

Json encode(const std::string& value)
{
    return value;
}

Json encode(const std::filesystem::path& value)
{
    // An unset path stays an empty text, so it reads back as unset. A relative path is resolved
    // against the working directory at the time of writing.
    return value.empty() ? std::string() : std::filesystem::absolute(value).string();
}

Json encode(const Json& value)
{
    return value;
}

void decode(const Json& json, bool& out, const std::string& where)
{
    if (!json.is_boolean())
    {
        throw_wrong_type(json, "a boolean", where);
    }
    out = json.get<bool>();
}

void decode(const Json& json, std::int64_t& out, const std::string& where)
{
    // The largest int64, 2^63 - 1, has no exact double and rounds up to 2^63. The comparison below
    // must therefore be a strict "less than", or 2^63 itself would overflow the cast.
    constexpr auto limit = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    // The library counts unsigned numbers as integers too, and its parser stores non-negative ones
    // as unsigned; they get their own range check in the next branch.
    if (json.is_number_integer() && !json.is_number_unsigned())
    {
        out = json.get<std::int64_t>();
    }
    else if (json.is_number_unsigned() &&
             json.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max())
    {
        out = static_cast<std::int64_t>(json.get<std::uint64_t>());
    }
    else if (json.is_number_float() && std::trunc(json.get<double>()) == json.get<double>() &&
             std::abs(json.get<double>()) < limit)
    {
        // Whole floats are accepted: 48000.0 becomes 48000, while 48000.5 fails the trunc test.
        // NaN fails it too, and infinity fails the limit.
        out = static_cast<std::int64_t>(json.get<double>());
    }
    else
    {
        throw_wrong_type(json, "an integer", where);
    }
}

void decode(const Json& json, double& out, const std::string& where)
{
    // Integers pass as well, so a bpm written as 120 reads as 120.0.
    if (!json.is_number())
    {
        throw_wrong_type(json, "a number", where);
    }
    out = json.get<double>();
}

void decode(const Json& json, std::string& out, const std::string& where)
{
    if (!json.is_string())
    {
        throw_wrong_type(json, "a string", where);
    }
    out = json.get<std::string>();
}

void decode(const Json& json, std::filesystem::path& out, const std::string& where)
{
    std::string text;
    decode(json, text, where);
    // The text is taken as it stands; unlike encode, this does not make it absolute.
    out = text;
}

void decode(const Json& json, Json& out, const std::string& where)
{
    if (!json.is_object())
    {
        throw_wrong_type(json, "an object", where);
    }
    out = json;
}

} // namespace json_detail
} // namespace ferrow::models

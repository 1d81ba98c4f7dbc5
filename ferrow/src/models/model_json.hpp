// The JSON form of ferrow's records: keys in field order, enumerations as their text, absent
// optionals as null, paths as absolute text. Reading accepts missing keys (defaults) and unknown keys,
// and rejects missing required fields and values of the wrong type with a JsonFieldError.
#pragma once

#include "models/enum_text.hpp"
#include "models/record_fields.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ferrow::models
{

using Json = nlohmann::ordered_json;

// Names the offending field by its path in the document, e.g. "stems[0].stem_type".
class JsonFieldError : public std::runtime_error
{
public:
    JsonFieldError(std::string field, const std::string& message);
    const std::string& field() const { return field_; }

private:
    std::string field_;
};

// A type counts as a record when its static `fields` accepts a visitor taking a key, a member and
// optional trailing markers. This keeps the record overloads apart from those for enumerations,
// lists and plain values.
template <typename R>
concept Record = requires(R& record)
{
    R::fields(record, [](const char*, auto&, auto&&...) {});
};

namespace json_detail
{

// All overloads are declared before the template bodies because those call each other for nested
// types. For a std::vector or std::optional, argument-dependent lookup does not search
// json_detail, so an overload declared after the body that needs it would not be found.
Json encode(bool value);
Json encode(std::int64_t value);
Json encode(double value);
Json encode(const std::string& value);
Json encode(const std::filesystem::path& value);
Json encode(const Json& value);
template <TextEnum E>
Json encode(E value);
template <typename T>
Json encode(const std::optional<T>& value);
template <typename T>
Json encode(const std::vector<T>& values);
template <Record R>
Json encode(const R& record);

// In every decode, `where` is the path of the value being read and serves only the error text. The
// overloads for single values assign `out` after their checks, so a failure leaves it as it was;
// lists and records may be left partly filled.
void decode(const Json& json, bool& out, const std::string& where);
void decode(const Json& json, std::int64_t& out, const std::string& where);
void decode(const Json& json, double& out, const std::string& where);
void decode(const Json& json, std::string& out, const std::string& where);
void decode(const Json& json, std::filesystem::path& out, const std::string& where);
void decode(const Json& json, Json& out, const std::string& where);
template <TextEnum E>
void decode(const Json& json, E& out, const std::string& where);
template <typename T>
void decode(const Json& json, std::optional<T>& out, const std::string& where);
template <typename T>
void decode(const Json& json, std::vector<T>& out, const std::string& where);
template <Record R>
void decode(const Json& json, R& out, const std::string& where);

// Being [[noreturn]], it lets a decoder carry on after its type check without an else branch.
[[noreturn]] void throw_wrong_type(const Json& json, const char* expected, const std::string& where);
std::string member_path(const std::string& where, const char* key);
std::string element_path(const std::string& where, std::size_t index);

template <TextEnum E>
Json encode(E value)
{
    return std::string(to_string(value));
}

template <typename T>
Json encode(const std::optional<T>& value)
{
    return value ? encode(*value) : Json(nullptr);
}

template <typename T>
Json encode(const std::vector<T>& values)
{
    Json array = Json::array();
    for (const auto& value : values)
    {
        array.push_back(encode(value));
    }
    return array;
}

template <Record R>
Json encode(const R& record)
{
    Json object = Json::object();
    // The visitor runs in the order of the record's `fields` list, and ordered_json keeps
    // insertion order, which gives the files their stable key order. The trailing pack swallows
    // the `required` marker, which has no effect on writing.
    R::fields(record,
              [&object](const char* key, const auto& field, auto&&...) { object[key] = encode(field); });
    return object;
}

template <TextEnum E>
void decode(const Json& json, E& out, const std::string& where)
{
    if (!json.is_string())
    {
        throw_wrong_type(json, "a string", where);
    }
    try
    {
        out = enum_from_string<E>(json.get<std::string>());
    }
    catch (const std::invalid_argument& error)
    {
        // The lookup error knows only the text, so it is rethrown with the path of the field that
        // held it.
        throw JsonFieldError(where, "field '" + where + "': " + error.what());
    }
}

template <typename T>
void decode(const Json& json, std::optional<T>& out, const std::string& where)
{
    if (json.is_null())
    {
        out.reset();
        return;
    }
    // Reading into a temporary means that `out` keeps its old content if the inner decode throws.
    T value{};
    decode(json, value, where);
    out = std::move(value);
}

template <typename T>
void decode(const Json& json, std::vector<T>& out, const std::string& where)
{
    if (!json.is_array())
    {
        throw_wrong_type(json, "an array", where);
    }
    // Whatever the list held before is dropped, so the elements read replace a default and are not
    // appended to it.
    out.clear();
    for (std::size_t i = 0; i < json.size(); ++i)
    {
        T value{};
        // The index goes into the path, so a bad role in the second stem is reported at
        // "stems[1].role".
        decode(json[i], value, element_path(where, i));
        out.push_back(std::move(value));
    }
}

template <Record R>
void decode(const Json& json, R& out, const std::string& where)
{
    if (!json.is_object())
    {
        throw_wrong_type(json, "an object", where);
    }
    // Keys are looked up from the record's side, so unknown keys in the document are never
    // visited. A key that is present with null is not treated as missing: it goes to decode, which
    // only an optional field accepts.
    R::fields(out,
              [&json, &where](const char* key, auto& field, auto&&... marker)
              {
                  const auto path = member_path(where, key);
                  const auto found = json.find(key);
                  if (found != json.end())
                  {
                      // The call picks the overload by the member's type, and for a nested record
                      // this comes back to the same function with a longer path.
                      decode(*found, field, path);
                  }
                  else if constexpr (sizeof...(marker) > 0)
                  {
                      // This branch is compiled only for fields visited with a marker. In
                      // BPMResult a missing "bpm" throws here, while a missing "confidence"
                      // matches no branch and keeps its 0.0.
                      throw JsonFieldError(path, "missing required field '" + path + "'");
                  }
              });
}

} // namespace json_detail

template <Record R>
Json to_json(const R& record)
{
    return json_detail::encode(record);
}

template <Record R>
R from_json(const Json& json)
{
    // Starting from the member initialisers is what gives missing optional keys their defaults.
    // The empty path passed next marks the top of the document.
    R record{};
    json_detail::decode(json, record, "");
    return record;
}

} // namespace ferrow::models

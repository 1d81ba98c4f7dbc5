// Enumerations travel as their lower-case value text (in JSON, on the command line and in file
// names); each enumeration lists its texts once in an EnumTexts specialisation, in declaration order.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ferrow::models
{

template <typename E>
struct EnumTexts; // specialised per enumeration: `name` and `values`

template <typename E>
concept TextEnum = requires
{
    EnumTexts<E>::values;
};

template <TextEnum E>
constexpr std::string_view to_string(E value)
{
    return EnumTexts<E>::values.at(static_cast<std::size_t>(value));
}

// Throws std::invalid_argument("'{text}' is not a valid {Enum}") for unknown text.
template <TextEnum E>
E enum_from_string(std::string_view text)
{
    const auto& values = EnumTexts<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        if (values[i] == text)
        {
            return static_cast<E>(i);
        }
    }
    throw std::invalid_argument("'" + std::string(text) + "' is not a valid " +
                                std::string(EnumTexts<E>::name));
}

} // namespace ferrow::models

// gzip in memory, as Live stores its sets.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ferrow::als
{

// Bytes that are not gzip, are damaged or would unpack beyond the limit.
class GzipError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Far above any real Live Set, low enough that a tiny hostile file cannot exhaust memory.
inline constexpr std::size_t default_gunzip_limit = std::size_t{512} << 20;

// The content of every gzip member in `bytes`, one after another (trailing zero padding is
// ignored). Throws GzipError naming what is wrong.
std::string gunzip(std::string_view bytes, std::size_t limit = default_gunzip_limit);

// One gzip member at zlib's default level.
std::string gzip(std::string_view bytes);

} // namespace ferrow::als

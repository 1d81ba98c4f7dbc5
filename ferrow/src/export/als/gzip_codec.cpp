/*
 * Packs and unpacks gzip data held wholly in memory, using zlib. Unpacking walks the input member
 * by member: one Inflater is reset for each, reports how many bytes it used, and the rest is
 * examined again until it is empty or only zeros. Packing makes a single member in one deflate
 * call. Failures on either side surface as GzipError.
 */
#include "export/als/gzip_codec.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace ferrow::als
{
namespace
{

constexpr int gzip_window_bits = 15 + 16; // a gzip wrapper, not a zlib one
constexpr std::size_t chunk_size = std::size_t{1} << 16;

bool starts_gzip_member(std::string_view bytes)
{
    // The casts matter where char is signed: 0x8b would then read as -117 and never match.
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

bool all_zero(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

class Inflater
{
public:
    Inflater()
    {
        if (inflateInit2(&stream_, gzip_window_bits) != Z_OK)
        {
            throw GzipError("cannot start gzip decompression");
        }
    }
    ~Inflater() { inflateEnd(&stream_); }
    // A copy would share zlib's internal state, and both destructors would free it.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Unpacks one member from the start of `input` onto `output`; returns the bytes it used.
    std::size_t member(std::string_view input, std::string& output, std::size_t limit)
    {
        // Starts a new member while keeping the allocated state and the gzip setting.
        inflateReset(&stream_);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in =
            static_cast<uInt>(std::min<std::size_t>(input.size(), std::numeric_limits<uInt>::max()));
        std::array<char, chunk_size> chunk{};
        int status = Z_OK;
        while (status != Z_STREAM_END)
        {
            stream_.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream_.avail_out = static_cast<uInt>(chunk.size());
            status = inflate(&stream_, Z_NO_FLUSH);
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR)
            {
                throw GzipError(std::string("damaged gzip data: ") +
                                (stream_.msg != nullptr ? stream_.msg : "unreadable stream"));
            }
            const std::size_t produced = chunk.size() - stream_.avail_out;
            // Checked before appending, so output never grows past the limit. Since output also
            // holds the earlier members, the limit covers their total, not each one.
            if (output.size() + produced > limit)
            {
                throw GzipError("gzip data unpacks to more than " + std::to_string(limit >> 20) + " MB");
            }
            output.append(chunk.data(), produced);
            // Each round offers an empty chunk, so a lack of progress means that the input ran out
            // before the member's end.
            if (status == Z_BUF_ERROR || (status == Z_OK && stream_.avail_in == 0 && produced == 0))
            {
                throw GzipError("truncated gzip data");
            }
        }
        return input.size() - stream_.avail_in;
    }

private:
    z_stream stream_{};
};

} // namespace

std::string gunzip(std::string_view bytes, std::size_t limit)
{
    // Without this check, empty or all-zero input would skip the loop and come back as an empty
    // string instead of an error.
    if (!starts_gzip_member(bytes))
    {
        throw GzipError("not gzip data");
    }
    Inflater inflater;
    std::string output;
    while (!bytes.empty() && !all_zero(bytes))
    {
        if (!starts_gzip_member(bytes))
        {
            throw GzipError("unexpected bytes after the gzip data");
        }
        bytes.remove_prefix(inflater.member(bytes, output, limit));
    }
    return output;
}

std::string gzip(std::string_view bytes)
{
    // Half the range of uInt leaves room for the output buffer, which can be slightly larger than
    // the input and must fit avail_out too.
    if (bytes.size() >= std::numeric_limits<uInt>::max() / 2)
    {
        throw GzipError("too much data for one gzip member");
    }
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip_window_bits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
    {
        throw GzipError("cannot start gzip compression");
    }
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. A buffer
    // of this size lets one Z_FINISH call complete the member.
    std::string output(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int status = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    // Tested only after deflateEnd, so the stream is released on failure as well.
    if (status != Z_STREAM_END)
    {
        throw GzipError("gzip compression failed");
    }
    return output;
}

} // namespace ferrow::als

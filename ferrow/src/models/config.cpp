#include "models/config.hpp"

#include "files/output_folder.hpp"
#include "files/whole_file.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <numeric>
#include <regex>
#include <stdexcept>

namespace ferrow::config
{
namespace
{

std::int64_t parse_digits(const std::string& digits, const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars may stop early or overflow, so both the error and the end position are checked;
    // empty text is also rejected.
    if (error != std::errc() || end != digits.data() + digits.size())
    {
        throw std::invalid_argument("Fraction out of range: '" + text + "'");
    }
    return value;
}

std::int64_t checked_multiply(std::int64_t a, std::int64_t b, const std::string& text)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
    {
        throw std::invalid_argument("Fraction out of range: '" + text + "'");
    }
    return product;
}

std::int64_t power_of_ten(std::int64_t exponent, const std::string& text)
{
    std::int64_t value = 1;
    // An enormous exponent ends quickly, because the checked product overflows at the nineteenth
    // power of ten.
    for (std::int64_t i = 0; i < exponent; ++i)
    {
        value = checked_multiply(value, 10, text);
    }
    return value;
}

Fraction reduced(std::int64_t numerator, std::int64_t denominator)
{
    // A zero numerator gives the denominator as divisor, so "0/5" becomes 0/1. Callers pass a
    // positive denominator, which leaves the sign on the numerator.
    const std::int64_t divisor = std::gcd(numerator, denominator);
    return {numerator / divisor, denominator / divisor};
}

} // namespace

Fraction parse_fraction(const std::string& text)
{
    // The lookahead demands a digit, or a point followed by one, so ".5" matches and "." does not.
    // A slash and a decimal part exclude each other.
    static const std::regex pattern(
        R"(\s*([-+]?)(?=\d|\.\d)(\d*)(?:/(\d+)|(?:\.(\d*))?(?:[eE]([-+]?\d+))?)\s*)");
    std::smatch match;
    if (!std::regex_match(text, match, pattern))
    {
        throw std::invalid_argument("Invalid literal for Fraction: '" + text + "'");
    }
    std::int64_t numerator = match[2].length() > 0 ? parse_digits(match[2], text) : 0;
    std::int64_t denominator = 1;
    if (match[3].matched)
    {
        denominator = parse_digits(match[3], text);
        if (denominator == 0)
        {
            throw std::invalid_argument("Fraction has a zero denominator: '" + text + "'");
        }
    }
    else
    {
        const std::string decimals = match[4];
        std::string exponent_text = match[5];
        // from_chars accepts a leading minus but not a plus.
        if (!exponent_text.empty() && exponent_text.front() == '+')
        {
            exponent_text.erase(0, 1);
        }
        std::int64_t exponent = exponent_text.empty() ? 0 : parse_digits(exponent_text, text);
        // "0.25" becomes 0 * 100 + 25 with exponent -2, so 25/100 and finally 1/4. "1.5e3" becomes
        // 15 with exponent 3 - 1 = 2, so 1500.
        numerator = checked_multiply(numerator, power_of_ten(std::ssize(decimals), text), text);
        numerator += decimals.empty() ? 0 : parse_digits(decimals, text);
        exponent -= std::ssize(decimals);
        if (exponent >= 0)
        {
            numerator = checked_multiply(numerator, power_of_ten(exponent, text), text);
        }
        else
        {
            denominator = power_of_ten(-exponent, text);
        }
    }
    return reduced(match[1] == "-" ? -numerator : numerator, denominator);
}

std::filesystem::path TavrinPrepConfig::resolved_output_dir() const
{
    return output_dir.is_absolute() ? output_dir : source_dir / output_dir;
}

files::OutputFolderLock TavrinPrepConfig::ensure_output_dirs(const std::function<void()>& on_wait) const
{
    if (dry_run)
    {
        return {};
    }
    const std::array folders{stems_dir(), midi_dir(), reports_dir()};
    // Created before locking too, so that a folder that cannot be created is the one named.
    for (const auto& folder : folders)
    {
        files::create_output_folder(folder);
    }
    files::OutputFolderLock lock(resolved_output_dir(), on_wait);
    // Again once locked: the run waited for may have failed and taken back the folders it created.
    for (const auto& folder : folders)
    {
        files::create_output_folder(folder);
        files::remove_partial_files(folder);
    }
    return lock;
}

} // namespace ferrow::config

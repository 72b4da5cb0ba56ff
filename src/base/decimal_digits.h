#pragma once
// Decimal digits of unsigned integers, two at a time from a table of the pairs "00" to
// "99": the number writers' integer parts without the general conversion.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kvt {

inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// 10^0 to 10^19.
inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// The number of decimal digits of `value` (at least one): 1233 / 4096 is just above
// log10(2), so `below` is floor(log10(2^bits)), the count less one or the count itself.
inline int DigitCount(std::uint64_t value) {
    value |= 1;  // zero has one digit, as one has
    const auto bits = static_cast<int>(std::bit_width(value));
    const int below = (bits * 1233) >> 12;
    return below + (value >= kPowersOfTen[static_cast<std::size_t>(below)] ? 1 : 0);
}

// Writes the digits of `value` backwards from `end`, two at a time, without leading
// zeros. `Unsigned` is the narrowest type that holds the value: 64-bit division is a
// library call on 32-bit x86.
template <typename Unsigned>
void WriteDigitsBackwards(char* end, Unsigned value) {
    while (value >= 100) {
        const auto pair = static_cast<std::size_t>(value % 100);
        value /= 100;
        end -= 2;
        std::memcpy(end, &kDigitPairs[2 * pair], 2);
    }
    if (value >= 10) {
        std::memcpy(end - 2, &kDigitPairs[2 * static_cast<std::size_t>(value)], 2);
    } else {
        end[-1] = static_cast<char>('0' + value);
    }
}

// Writes the decimal digits of `value` at `at`; returns the end of the text.
inline char* WriteWhole(char* at, std::uint64_t value) {
    char* const end = at + DigitCount(value);
    if (value <= 0xFFFFFFFFu) {
        WriteDigitsBackwards(end, static_cast<std::uint32_t>(value));
    } else {
        WriteDigitsBackwards(end, value);
    }
    return end;
}

// Writes the eight digits of `value` (below 10^8) at `at`, leading zeros included.
inline void WriteEightDigits(char* at, std::uint32_t value) {
    for (int pair = 3; pair >= 0; --pair) {
        std::memcpy(at + 2 * pair, &kDigitPairs[2 * static_cast<std::size_t>(value % 100)], 2);
        value /= 100;
    }
}

// How many of the lowest decimal digits of `value` (not zero) are zeros.
inline int TrailingZeroDigits(std::uint32_t value) {
    int zeros = 0;
    while (value % 10 == 0) {
        value /= 10;
        ++zeros;
    }
    return zeros;
}

// Writes the 15 digits of `value` (from 10^14 to below 10^15) at `at`; returns how many
// are left once the trailing zeros are dropped.
inline int WriteFifteenDigits(char* at, std::uint64_t value) {
    const auto high = static_cast<std::uint32_t>(value / 100000000u);  // seven digits
    const auto low = static_cast<std::uint32_t>(value % 100000000u);
    WriteDigitsBackwards(at + 7, high);
    WriteEightDigits(at + 7, low);
    return low == 0 ? 7 - TrailingZeroDigits(high) : 15 - TrailingZeroDigits(low);
}

}  // namespace kvt

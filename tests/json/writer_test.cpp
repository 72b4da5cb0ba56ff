/*
 * Checks the JSON writer's text output. Nodes are built with the value classes, written with
 * FormatJson, and compared byte for byte with expected text. Numbers are checked both against
 * fixed cases and against FormatFloatGeneral over many generated values. Strings are checked for
 * their escapes and UTF-8 bytes at every position in texts of many lengths. Some tests parse the
 * output again with ParseJson to show that writing then reading then writing gives the same text.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/number_text.h"

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace kvt::json {
namespace {

// 10^digits for 0 to 16 digits.
constexpr std::uint64_t kDigitLimits[17] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000,
                                            10000000000000000};

// Wraps a bare number in a node so each case runs through FormatJson exactly as a member's value
// would.
std::string Format(long double value) {
    const TqxJSONnumber number(value);
    return FormatJson(&number);
}

// Does the same for a string node.
std::string Format(const std::u16string& text) {
    const TqxJSONstring value(text);
    return FormatJson(&value);
}

// Adding a key that is already present appends a second member and does not replace the first, so
// the output can repeat a key.
TEST(JsonWriter, MembersAreWrittenCompactlyInInsertionOrder) {
    auto object = TqxJSONobject::NewObject(true);
    object->AddMember(u"a", "x");
    object->AddMember(u"n", std::int32_t{5});
    EXPECT_EQ(FormatJson(object.get()), R"({"a":"x","n":5})");
    object->AddMember(u"a", 2.5);
    EXPECT_EQ(FormatJson(object.get()), R"({"a":"x","n":5,"a":2.5})");

    // A null pointer writes as the empty string rather than as the JSON literal null.
    EXPECT_EQ(FormatJson(nullptr), "");
    // An item looked up in an empty list also writes as nothing.
    EXPECT_EQ(FormatJson(TqxJSONlist().ItemAt(0)), "");
    EXPECT_EQ(FormatJson(std::make_unique<TqxJSONlist>().get()), "[]");
    EXPECT_EQ(FormatJson(TqxJSONobject::NewObject(false).get()), "{}");
    // A base node with no concrete kind has no JSON form and writes as nothing.
    const TqxJSONbase bare;
    EXPECT_EQ(FormatJson(&bare), "");
    // A lone object member writes as its key and value without braces.
    const TqxJSONobjectmethod pair(u"p", std::make_unique<TqxJSONnull>());
    EXPECT_EQ(FormatJson(&pair), R"("p":null)");
}

TEST(JsonWriter, NumbersUseTheGeneralFormat) {
    const struct {
        long double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {5, "5"},
        {100, "100"},
        {-2.5L, "-2.5"},
        {0.1, "0.1"},
        {0.0001L, "0.0001"},
        {0.00001L, "1E-5"},
        {123456789012345.0L, "123456789012345"},
        {-123456789012345.0L, "-123456789012345"},
        {1e15L, "1E15"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {1.0L / 3, "0.333333333333333"},
        {std::numeric_limits<long double>::infinity(), "null"},
        {-std::numeric_limits<long double>::infinity(), "null"},
        {std::numeric_limits<long double>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) {
        // The failing value is printed as a double, because gtest's default printing of long
        // double is less readable.
        EXPECT_EQ(Format(c.value), c.text) << static_cast<double>(c.value);
    }
}

// Whole numbers take their own path; every finite number must still read exactly as the
// general format writes it: powers of ten and their neighbours, the limits of 32-bit and
// 64-bit integers and of double's exact integers, negative zero, extended values just
// off a whole number, and random whole numbers of every length with either sign.
TEST(JsonWriter, NumbersAreWrittenAsTheGeneralFormatWritesThem) {
    // Edge values for the whole-number path: each side of 2^31, 2^32, 2^53, 2^63 and 2^64, each
    // side of the 1E15 switch to exponent form, halves that round either way, and the extremes of
    // long double.
    std::vector<long double> values = {0.0L,
                                       -0.0L,
                                       0x1p31L - 1,
                                       0x1p31L,
                                       0x1p32L - 1,
                                       0x1p32L,
                                       0x1p32L + 1,
                                       0x1p53L - 1,
                                       0x1p53L,
                                       0x1p53L + 1,
                                       0x1p53L + 0.5L,
                                       0x1p63L - 1,
                                       0x1p63L,
                                       0x1p64L - 1,
                                       0x1p64L,
                                       999999999999999.0L,
                                       999999999999999.5L,
                                       1e15L - 0.25L,
                                       1e15L + 1,
                                       1234567890123455.0L,
                                       1234567890123445.0L,
                                       0.5L,
                                       2.5L,
                                       1e-300L,
                                       std::numeric_limits<long double>::max(),
                                       std::numeric_limits<long double>::denorm_min()};
    // Covers every power of ten up to 1E20, each with the neighbours one and one half away.
    for (long double power = 1; power <= 1e20L; power *= 10) {
        values.insert(values.end(), {power - 1, power, power + 1, power - 0.5L, power + 0.5L});
    }
    // A fixed seed keeps the random values, and so any failure, the same on every run.
    std::mt19937_64 random(99);
    for (int i = 0; i < 20000; ++i) {
        // Gives digits from 1 to 16. kDigitLimits[digits] bounds the draw below 10^digits, so
        // digits = 3 yields a whole number from 0 to 999.
        const std::uint64_t digits = random() % 16 + 1;
        const auto whole = static_cast<long double>(random() % (kDigitLimits[digits]));
        const long double sign = random() % 2 == 0 ? 1 : -1;
        values.push_back(sign * whole);
        // Adds a fraction from 1 down to 2^-69. On large whole numbers the smallest fractions fall
        // below the type's precision, and the sum rounds back to a whole number.
        values.push_back(sign * (whole + std::ldexp(1.0L, -static_cast<int>(random() % 70))));
        // Reinterprets 64 random bits as a double, which reaches subnormals, huge exponents,
        // infinities and NaNs.
        values.push_back(std::bit_cast<double>(random()));
    }
    for (const long double value : values) {
        // Each value is also tested with its sign flipped, so the list needs only one sign of each
        // edge value.
        for (const long double signed_value : {value, -value}) {
            // FormatFloatGeneral is the reference for finite values. Non-finite values must still
            // come out as null.
            const std::string expected =
                std::isfinite(signed_value) ? FormatFloatGeneral(signed_value) : "null";
            // ASSERT stops at the first mismatch, so one bug does not print a failure for each of
            // the many generated values.
            ASSERT_EQ(Format(signed_value), expected) << static_cast<double>(signed_value);
        }
    }
}

TEST(JsonWriter, StringsAreRawUtf8WithFixedEscapes) {
    const struct {
        std::u16string value;
        std::string text;
    } cases[] = {
        {u"", R"("")"},
        {u"/\"\\", R"("\/\"\\")"},
        {u"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {u"\u0001\u001F", R"("\u0001\u001F")"},
        {std::u16string(1, u'\0'), R"("\u0000")"},
        {u"\u007F", "\"\x7F\""},
        {u"\u00E9", "\"\xC3\xA9\""},
        {u"中", "\"\xE4\xB8\xAD\""},
        // Surrogates are encoded one unit at a time.
        {u"\U0001F600", "\"\xED\xA0\xBD\xED\xB8\x80\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.value), c.text);
    }
}

// Plain text is copied several units at a time: a unit needing other bytes must be
// found at every position of texts of every length, whatever the block boundaries.
TEST(JsonWriter, UnitsNeedingOtherBytesAreFoundAtEveryPosition) {
    // Each unit is paired with the exact bytes it must become: an escape, the unit itself, or its
    // two- or three-byte UTF-8 form, including a lone surrogate.
    const struct {
        char16_t unit;
        std::string text;
    } cases[] = {
        {u'"', R"(\")"},
        {u'/', R"(\/)"},
        {u'\\', R"(\\)"},
        {u'\n', R"(\n)"},
        {u'\0', R"(\u0000)"},
        {u'\x1F', R"(\u001F)"},
        {u'\x7F', "\x7F"},
        {u'\x80', "\xC2\x80"},
        {u'\xFF', "\xC3\xBF"},
        {u'\u0100', "\xC4\x80"},
        {u'\u4E2D', "\xE4\xB8\xAD"},
        {char16_t{0xD800}, "\xED\xA0\x80"},
        {u'\uFFFF', "\xEF\xBF\xBF"},
    };
    // These characters all need no escape and are written as they are. The resulting texts run to
    // 40 units, long enough to span several blocks.
    constexpr char kPlain[] = " ~09AZaz!#.?@[]{}";
    for (const auto& c : cases) {
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t position = 0; position < length; ++position) {
                std::u16string text;
                std::string expected;
                for (std::size_t i = 0; i < length; ++i) {
                    // Cycles through kPlain. The minus one drops the array's terminating NUL from
                    // the cycle.
                    expected.push_back(kPlain[i % (sizeof kPlain - 1)]);
                    text.push_back(static_cast<char16_t>(expected.back()));
                }
                text[position] = c.unit;
                // One plain byte is swapped for the unit's expected bytes, which may be up to six
                // long.
                expected.replace(position, 1, c.text);
                // The message names the unit, length and position, so the block boundary that went
                // wrong can be found.
                ASSERT_EQ(Format(text), '"' + expected + '"')
                    << "unit " << static_cast<int>(c.unit) << ", length " << length << ", position "
                    << position;
            }
        }
    }
}

// A 60000-unit string must come out as 60002 bytes: every letter plus the two quotes, with nothing
// lost when output grows past the first buffer.
TEST(JsonWriter, OutputBeyondTheFirstBufferIsWrittenWhole) {
    const std::u16string letters(60000, u'x');
    const std::string text = Format(letters);
    ASSERT_EQ(text.size(), 60002u);
    EXPECT_EQ(text.substr(0, 3), "\"xx");
    EXPECT_EQ(text.back(), '"');
}

// Text is compared rather than values. Infinity is written as null and reads back as a null node,
// and 1/3 is written with 15 digits and reads back to the same 15 digits. Both therefore rewrite
// to identical text.
TEST(JsonWriter, OutputReadsBackToTheSameText) {
    auto object = TqxJSONobject::NewObject(true);
    // A non-ASCII key and an AnsiString value must both survive the round trip.
    object->AddMember(u"名称", AnsiString("\xD6\xD0\xCE\xC4"));
    // The supplementary character is written one surrogate at a time, and the reader must accept
    // that form.
    object->AddMember(u"ctl", std::make_unique<TqxJSONstring>(u"\u0001\"/\\\U0001F600"));
    object->AddMember(u"third", 1.0L / 3);
    object->AddMember(u"big", 1e300L);
    object->AddMember(u"inf", std::numeric_limits<long double>::infinity());
    auto list = std::make_unique<TqxJSONlist>();
    list->Append(std::make_unique<TqxJSONboolean>(true));
    list->Append(std::make_unique<TqxJSONnull>());
    list->Append(TqxJSONobject::NewObject(true));
    object->AddMember(u"list", std::move(list));

    const std::string first = FormatJson(object.get());
    const auto reread = ParseJson(first);
    ASSERT_NE(reread, nullptr) << first;
    EXPECT_EQ(FormatJson(reread.get()), first);
}

// All 128 ASCII units, NUL and DEL included, must read back as a single string equal to the input.
TEST(JsonWriter, EveryAsciiTextReadsBack) {
    std::u16string ascii;
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        ascii.push_back(unit);
    }
    const std::string written = Format(ascii);
    const auto reread = ParseJson(written);
    ASSERT_NE(reread, nullptr) << written;
    ASSERT_EQ(reread->Kind(), TqxJSONkind::jsString);
    EXPECT_EQ(static_cast<const TqxJSONstring&>(*reread).StringValue.View(), ascii) << written;
}

}  // namespace
}  // namespace kvt::json

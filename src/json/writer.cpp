#include "json/writer.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/decimal_digits.h"
#include "base/extended_precision_scope.h"
#include "base/hex.h"
#include "base/number_text.h"
#include "json/escapes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvt::json {
namespace {

// The buffer starts small and doubles: a settings record costs one small allocation and
// a long document a logarithmic number of copies.
constexpr std::size_t kInitialBuffer = 1024;

// The ASCII units a string writes as themselves: from 0x20 up, except those with a short
// escape.
constexpr std::array<bool, 128> kCopiedAsIs = [] {
    std::array<bool, 128> table{};
    for (std::size_t unit = 0x20; unit < table.size(); ++unit) {
        table[unit] = detail::EscapeLetterOf(static_cast<unsigned char>(unit)) == '\0';
    }
    return table;
}();

// Whether four UTF-16 units (in the 16-bit lanes of `units`) are all copied as they are:
// each from 0x20 to 0x7F and none a quotation mark, slash or backslash. A lane that
// borrows may flag its neighbour, which only sends those units the slow way.
static_assert(std::endian::native == std::endian::little, "units narrow by lane order");
bool AllCopiedAsIs(std::uint64_t units) {
    constexpr std::uint64_t kLanes = 0x0001000100010001u;
    constexpr std::uint64_t kLaneHighs = 0x8000800080008000u;
    const auto has_zero_lane = [](std::uint64_t v) { return (v - kLanes) & ~v & kLaneHighs; };
    const std::uint64_t non_ascii = units & (kLanes * 0xFF80);
    const std::uint64_t control = (units - kLanes * 0x20) & kLaneHighs;
    const std::uint64_t marks = has_zero_lane(units ^ (kLanes * '"')) |
                                has_zero_lane(units ^ (kLanes * '/')) |
                                has_zero_lane(units ^ (kLanes * '\\'));
    return (non_ascii | control | marks) == 0;
}

#if defined(__SSE2__)
// Writes the low bytes of eight UTF-16 units at `at` when all eight are copied as they
// are (see AllCopiedAsIs); false, and nothing written, otherwise. Packing with unsigned
// saturation turns every unit from 0x80 up into a byte from 0x80 up, which the signed
// comparison below 0x20 catches together with the control characters.
bool CopyEightAsIs(const char16_t* units, char* at) {
    const __m128i wide = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i bytes = _mm_packus_epi16(wide, wide);
    const __m128i refused = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    if ((_mm_movemask_epi8(refused) & 0xFF) != 0) {
        return false;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), bytes);
    return true;
}
#endif

// How many children ahead of the one being written the writer fetches into the cache.
constexpr std::size_t kPrefetchDistance = 8;

// A sign and the 15 digits of a whole number below 10^15.
constexpr std::size_t kWholeMaxLength = 16;

// Whether `value` is a whole number of magnitude below 10^15; if so, `magnitude` is
// that magnitude and `negative` its sign bit (1 for negative zero too).
bool IsSmallWhole(NumberType value, std::uint64_t& magnitude, std::uint64_t& negative) {
#if KVT_X87_LONG_DOUBLE
    // Read from the extended type's bits (a 64-bit significand with its leading bit, then
    // the sign and a 15-bit exponent biased by 16383): no x87 arithmetic or conversion,
    // whose latencies dominate writing a short integer.
    static_assert(std::numeric_limits<NumberType>::digits == 64);
    std::uint64_t significand = 0;
    std::uint16_t sign_and_exponent = 0;
    std::memcpy(&significand, &value, sizeof significand);
    std::memcpy(&sign_and_exponent, reinterpret_cast<const char*>(&value) + sizeof significand,
                sizeof sign_and_exponent);
    negative = sign_and_exponent >> 15;
    const int biased = sign_and_exponent & 0x7FFF;
    if (biased == 0) {  // zero, or a denormal (not whole)
        magnitude = 0;
        return significand == 0;
    }
    const int exponent = biased - 16383;
    // 2^49 < 10^15 < 2^50: a larger exponent means a larger value.
    if (exponent < 0 || exponent > 49 || (significand >> 63) == 0) {
        return false;
    }
    const int fraction_bits = 63 - exponent;
    if ((significand & ((std::uint64_t{1} << fraction_bits) - 1)) != 0) {
        return false;
    }
    magnitude = significand >> fraction_bits;
    return magnitude < 1000000000000000u;
#else
    // Whole numbers below 10^15 are doubles, and doubles convert to integers exactly.
    if (!(std::fabs(value) < 1e15L) || std::trunc(value) != value) {
        return false;
    }
    negative = std::signbit(value) ? 1 : 0;
    magnitude = static_cast<std::uint64_t>(std::fabs(static_cast<double>(value)));
    return true;
#endif
}

// One growable output buffer; `used_` bytes of `out_` hold text.
class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) { out_.resize(kInitialBuffer); }
    ~Writer() { out_.resize(used_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void WriteValue(const TqxJSONbase* value) {
        if (value == nullptr) {
            return;
        }
        switch (value->Kind()) {
            case TqxJSONkind::jsNumber:
                WriteNumber(static_cast<const TqxJSONnumber*>(value)->NumberValue);
                return;
            case TqxJSONkind::jsString:
                WriteString(static_cast<const TqxJSONstring*>(value)->StringValue);
                return;
            case TqxJSONkind::jsBoolean:
                if (static_cast<const TqxJSONboolean*>(value)->BooleanValue) {
                    Put("true", 4);
                } else {
                    Put("false", 5);
                }
                return;
            case TqxJSONkind::jsNull:
                Put("null", 4);
                return;
            case TqxJSONkind::jsList:
                WriteList(*static_cast<const TqxJSONlist*>(value));
                return;
            case TqxJSONkind::jsObject:
                WriteObject(*static_cast<const TqxJSONobject*>(value));
                return;
            case TqxJSONkind::jsBase:
                break;
        }
        if (const auto* pair = dynamic_cast<const TqxJSONobjectmethod*>(value)) {
            WritePair(*pair);
        }
    }

  private:
    // Room for `count` more bytes; grows geometrically so long texts stay linear.
    char* Reserve(std::size_t count) {
        if (out_.size() - used_ < count) {
            out_.resize(std::max(out_.size() * 2, used_ + count));
        }
        return out_.data() + used_;
    }

    void Put(const char* bytes, std::size_t count) {
        std::memcpy(Reserve(count), bytes, count);
        used_ += count;
    }

    void PutByte(char byte) {
        *Reserve(1) = byte;
        ++used_;
    }

    // `count` items between `open` and `close`, separated by commas.
    template <typename WriteItem>
    void WriteSequence(char open, char close, std::size_t count, WriteItem write_item) {
        PutByte(open);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) {
                PutByte(',');
            }
            write_item(i);
        }
        PutByte(close);
    }

    void WriteList(const TqxJSONlist& list) {
        const auto children = list.Children();
        WriteSequence('[', ']', children.size(), [&](std::size_t i) {
            if (i + kPrefetchDistance < children.size()) {
                Prefetch(children[i + kPrefetchDistance].get());
            }
            WriteValue(children[i].get());
        });
    }

    // An object's children are all pairs. A member's pair (holding a short name) and its
    // value are separate blocks of memory, and a long name a third: in a large object most
    // are cache misses, so the pairs ahead are fetched early, and the names and values of
    // the nearer ones.
    void WriteObject(const TqxJSONobject& object) {
        const auto children = object.Children();
        const auto pair_at = [&](std::size_t i) {
            return static_cast<const TqxJSONobjectmethod*>(children[i].get());
        };
        WriteSequence('{', '}', children.size(), [&](std::size_t i) {
            if (i + kPrefetchDistance < children.size()) {
                Prefetch(pair_at(i + kPrefetchDistance));
            }
            if (i + kPrefetchDistance / 2 < children.size()) {
                const TqxJSONobjectmethod* ahead = pair_at(i + kPrefetchDistance / 2);
                Prefetch(ahead->PairName.data());
                Prefetch(ahead->PairValue.get());
            }
            WritePair(*pair_at(i));
        });
    }

    // Asks for the cache line at `address` without waiting for it.
    static void Prefetch(const void* address) {
#if defined(__GNUC__)
        __builtin_prefetch(address);
#else
        static_cast<void>(address);
#endif
    }

    void WritePair(const TqxJSONobjectmethod& pair) {
        WriteString(pair.PairName);
        PutByte(':');
        WriteValue(pair.PairValue.get());
    }

    void WriteNumber(NumberType value) {
        // Whole numbers below 10^15 print as plain integers; skip the general formatter.
        if (std::uint64_t magnitude = 0, negative = 0; IsSmallWhole(value, magnitude, negative)) {
            char* const begin = Reserve(kWholeMaxLength);
            char* at = begin;
            if (negative != 0 && magnitude != 0) {  // negative zero prints as 0
                *at++ = '-';
            }
            used_ += static_cast<std::size_t>(WriteWhole(at, magnitude) - begin);
            return;
        }
        if (!std::isfinite(value)) {
            Put("null", 4);
            return;
        }
        char* at = Reserve(kFloatGeneralMaxLength);
        used_ += static_cast<std::size_t>(WriteFloatGeneral(at, value) - at);
    }

    // The escape of a byte below 0x20 or of a mark with a short escape; returns its length.
    static std::size_t Escape(unsigned char byte, char* at) {
        if (const char letter = detail::EscapeLetterOf(byte); letter != '\0') {
            at[0] = '\\';
            at[1] = letter;
            return 2;
        }
        const char escape[6] = {
            '\\', 'u', '0', '0', kUpperHexDigits[byte >> 4], kUpperHexDigits[byte & 0xF]};
        std::memcpy(at, escape, sizeof escape);
        return sizeof escape;
    }

    // Each UTF-16 unit is encoded on its own, surrogates included (three bytes each).
    void WriteString(std::u16string_view text) {
        char* const begin = Reserve(text.size() * 6 + 2);  // the longest form of a unit
        char* at = begin;
        *at++ = '"';
        const char16_t* unit_at = text.data();
        const char16_t* const end = unit_at + text.size();
#if defined(__SSE2__)
        // Eight units at a time while they are plain ASCII.
        for (; end - unit_at >= 8 && CopyEightAsIs(unit_at, at); unit_at += 8) {
            at += 8;
        }
        // A plain tail of fewer than eight units after plain units: the last eight units
        // overlap text already copied, which is written again with the same bytes.
        if (end - unit_at < 8 && end - text.data() >= 8 && unit_at != end) {
            const char16_t* const last_eight = end - 8;
            if (CopyEightAsIs(last_eight, at - (unit_at - last_eight))) {
                at += end - unit_at;
                unit_at = end;
            }
        }
#endif
        // Four units at a time while they are plain ASCII.
        for (; end - unit_at >= 4; unit_at += 4) {
            std::uint64_t units = 0;
            std::memcpy(&units, unit_at, sizeof units);
            if (!AllCopiedAsIs(units)) {
                break;
            }
            const auto bytes = static_cast<std::uint32_t>((units & 0xFF) | ((units >> 8) & 0xFF00) |
                                                          ((units >> 16) & 0xFF0000) |
                                                          ((units >> 24) & 0xFF000000));
            std::memcpy(at, &bytes, sizeof bytes);  // little-endian: units in text order
            at += 4;
        }
        for (; unit_at != end; ++unit_at) {
            const char16_t unit = *unit_at;
            if (unit < 0x80) {
                if (kCopiedAsIs[unit]) {
                    *at++ = static_cast<char>(unit);
                } else {
                    at += Escape(static_cast<unsigned char>(unit), at);
                }
            } else if (unit < 0x800) {
                *at++ = static_cast<char>(0xC0 | (unit >> 6));
                *at++ = static_cast<char>(0x80 | (unit & 0x3F));
            } else {
                *at++ = static_cast<char>(0xE0 | (unit >> 12));
                *at++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
                *at++ = static_cast<char>(0x80 | (unit & 0x3F));
            }
        }
        *at++ = '"';
        used_ += static_cast<std::size_t>(at - begin);
    }

    std::string& out_;
    std::size_t used_ = 0;
};

}  // namespace

AnsiString FormatJson(const TqxJSONbase* value) {
    const ExtendedPrecisionScope extended;
    AnsiString out;
    {
        Writer writer(out);
        writer.WriteValue(value);
    }
    return out;
}

}  // namespace kvt::json

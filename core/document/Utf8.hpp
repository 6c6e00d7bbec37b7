#pragma once

// Well-formed UTF-8, as the Unicode standard's table of well-formed byte
// sequences has it: no overlong form, no surrogate, nothing past U+10FFFF.
// The one definition every reader and writer of text in the program's files
// checks sequences against, whether it has the whole sequence at hand
// (sequenceLength) or takes it a byte at a time (leads, then the bytes that
// follow it). lead() is branches: inlined where the caller already knows the
// lead byte's range (the JSON writer's copy past ASCII), they fold away, and
// a sequence is known to be four bytes at most. A reader that meets lead
// bytes one at a time looks them up in `leads`, made from it, instead.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pixmoor::utf8 {

// What a sequence's first byte says of it: its length in bytes (1 for ASCII,
// 0 for a byte no sequence starts with), and the range its second byte must
// be in. Every byte after the second is one of 0x80 to 0xBF.
struct Lead {
    uint8_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
};

// What `byte` says as a sequence's first byte.
constexpr Lead lead(uint8_t byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return { 2, 0x80, 0xBF };
    if (byte >= 0xE0 && byte <= 0xEF)
        return { 3, uint8_t(byte == 0xE0 ? 0xA0 : 0x80), uint8_t(byte == 0xED ? 0x9F : 0xBF) };
    if (byte >= 0xF0 && byte <= 0xF4)
        return { 4, uint8_t(byte == 0xF0 ? 0x90 : 0x80), uint8_t(byte == 0xF4 ? 0x8F : 0xBF) };
    return { uint8_t(byte < 0x80 ? 1 : 0), 0x80, 0xBF };
}

// lead() of every byte, for readers that take a byte at a time.
inline constexpr std::array<Lead, 256> leads = [] {
    std::array<Lead, 256> table {};
    for (size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = lead(uint8_t(byte));
    return table;
}();

// Whether `byte` may follow the second byte of a sequence.
constexpr bool continues(uint8_t byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// The length of the well-formed sequence that starts at `bytes[at]` (at <
// bytes.size()): 1 for an ASCII byte, 0 where none starts there or it is cut
// short by the end of `bytes`.
constexpr size_t sequenceLength(std::span<const uint8_t> bytes, size_t at)
{
    const Lead first = lead(bytes[at]);
    const size_t length = first.length;
    if (length <= 1)
        return length;
    if (bytes.size() - at < length || bytes[at + 1] < first.low || bytes[at + 1] > first.high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (!continues(bytes[at + i]))
            return 0;
    return length;
}

// The same, in text.
inline size_t sequenceLength(std::string_view text, size_t at)
{
    return sequenceLength({ reinterpret_cast<const uint8_t*>(text.data()), text.size() }, at);
}

} // namespace pixmoor::utf8

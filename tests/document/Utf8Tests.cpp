// The table of well-formed UTF-8 sequences, against the encoding form it
// comes from: a sequence is well-formed when its bits decode, in as many bytes
// as its lead byte says, to a scalar value (no surrogate, nothing past
// U+10FFFF) that takes no fewer bytes.

#include "document/Utf8.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>

using namespace pixmoor;

namespace {

// The length of the well-formed sequence `bytes` starts with, 0 where none
// does: decoded by its bit patterns alone.
size_t decodedLength(const uint8_t* bytes, size_t size)
{
    const uint8_t first = bytes[0];
    if (first < 0x80)
        return 1;
    size_t length = 0;
    uint32_t value = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        value = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        value = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        value = first & 0x07;
    } else {
        return 0;
    }
    if (size < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (bytes[i] & 0x3F);
    }
    const size_t shortest = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    if (shortest != length || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    return length;
}

// Whether the table and the encoding form agree on the first `size` bytes.
bool agree(const std::array<uint8_t, 4>& bytes, size_t size)
{
    return utf8::sequenceLength(std::span(bytes).first(size), 0) == decodedLength(bytes.data(), size);
}

} // namespace

TEST(Utf8, AgreesWithTheEncodingFormForEveryLeadAndTheBytesAfterIt)
{
    // Every byte after the lead either side of the bounds of the second
    // byte's ranges and of a continuation byte's.
    const std::array<uint8_t, 12> after { 0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xFF };
    std::array<uint8_t, 4> bytes {};
    for (int lead = 0; lead < 256; ++lead) {
        bytes[0] = uint8_t(lead);
        ASSERT_TRUE(agree(bytes, 1)) << lead;
        for (int second = 0; second < 256; ++second) {
            bytes[1] = uint8_t(second);
            ASSERT_TRUE(agree(bytes, 2)) << lead << " " << second;
            for (const uint8_t third : after) {
                bytes[2] = third;
                ASSERT_TRUE(agree(bytes, 3)) << lead << " " << second << " " << int(third);
                for (const uint8_t fourth : after) {
                    bytes[3] = fourth;
                    ASSERT_TRUE(agree(bytes, 4)) << lead << " " << second << " " << int(third) << " " << int(fourth);
                }
            }
        }
    }
}

TEST(Utf8, SaysWhatTheLeadByteLetsTheSecondByteBe)
{
    // What a reader that takes a sequence a byte at a time goes by.
    struct Case {
        uint8_t byte;
        utf8::Lead lead;
    };
    const Case cases[] = {
        { 0x00, { 1, 0x80, 0xBF } },
        { 0x7F, { 1, 0x80, 0xBF } },
        { 0x80, { 0, 0x80, 0xBF } }, // a continuation byte
        { 0xC1, { 0, 0x80, 0xBF } }, // overlong only
        { 0xC2, { 2, 0x80, 0xBF } },
        { 0xE0, { 3, 0xA0, 0xBF } }, // none overlong
        { 0xEC, { 3, 0x80, 0xBF } },
        { 0xED, { 3, 0x80, 0x9F } }, // no surrogate
        { 0xEE, { 3, 0x80, 0xBF } },
        { 0xF0, { 4, 0x90, 0xBF } }, // none overlong
        { 0xF4, { 4, 0x80, 0x8F } }, // nothing past U+10FFFF
        { 0xF5, { 0, 0x80, 0xBF } },
        { 0xFF, { 0, 0x80, 0xBF } },
    };
    for (const Case& c : cases) {
        for (const utf8::Lead& lead : { utf8::lead(c.byte), utf8::leads[c.byte] }) {
            EXPECT_EQ(lead.length, c.lead.length) << int(c.byte);
            if (lead.length > 1) {
                EXPECT_EQ(lead.low, c.lead.low) << int(c.byte);
                EXPECT_EQ(lead.high, c.lead.high) << int(c.byte);
            }
        }
    }
}

TEST(Utf8, ReadsNoFurtherThanTheEndItIsGiven)
{
    // A sequence whose bytes all lie in memory, cut short by the end given.
    const std::array<uint8_t, 4> emoji { 0xF0, 0x9F, 0x98, 0x80 };
    for (size_t end = 1; end < emoji.size(); ++end)
        EXPECT_EQ(utf8::sequenceLength(std::span(emoji).first(end), 0), 0u) << end;
    EXPECT_EQ(utf8::sequenceLength(emoji, 0), 4u);
}

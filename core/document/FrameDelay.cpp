/*
 * Converts frame delays to and from display text, and both delays and loop modes to and from JSON.
 * Typed text is stripped of spaces, put in lower case and cut at its slash; the pieces go through
 * one strict integer parser, and the resulting fraction must pass isValid().
 */
#include "document/FrameDelay.hpp"

#include "document/Json.hpp"
#include "document/LoopMode.hpp"

#include <charconv>
#include <vector>

namespace pixmoor {

namespace {

// An optional single sign and one or more ASCII digits, within int64.
std::optional<int64_t> wholeNumber(std::string_view text)
{
    bool negative = false;
    // One sign at most is taken off, so "+-5" fails the digit check below. The plus is dropped for
    // good because std::from_chars refuses it.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    // Parse with the sign attached so that the int64 minimum is accepted too.
    std::string signedText(negative ? "-" : "");
    signedText += text;
    int64_t value = 0;
    auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    // Digits alone may still overflow: 9223372036854775808 gives an error here and so no value.
    if (error != std::errc() || end != signedText.data() + signedText.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string FrameDelay::text() const
{
    // For a valid delay, fromText() reads either form back to the same numerator and denominator.
    if (denominator == 1000)
        return std::to_string(numerator) + " ms";
    return std::to_string(numerator) + "/" + std::to_string(denominator) + " s";
}

std::optional<FrameDelay> FrameDelay::fromText(std::string_view input)
{
    std::string text;
    text.reserve(input.size());
    for (char c : input) {
        // Spaces go wherever they stand, so "1 / 10 S" becomes "1/10s". Tabs stay and fail the
        // digit check.
        if (c == ' ')
            continue;
        text.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }

    FrameDelay delay;
    std::string_view rest(text);
    // Tested before the single "s", which would leave "100m" of "100ms".
    if (rest.ends_with("ms")) {
        rest.remove_suffix(2);
        if (rest.empty())
            return std::nullopt;
        auto n = wholeNumber(rest);
        if (!n)
            return std::nullopt;
        delay = {*n, 1000};
    } else {
        if (rest.ends_with('s'))
            rest.remove_suffix(1);
        std::vector<std::string_view> pieces;
        size_t start = 0;
        while (true) {
            size_t slash = rest.find('/', start);
            // "1/10" gives "1" and "10"; "1/" gives an empty second piece, which wholeNumber()
            // refuses.
            pieces.push_back(rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
            if (slash == std::string_view::npos)
                break;
            start = slash + 1;
        }
        if (pieces.size() == 1) {
            auto n = wholeNumber(pieces[0]);
            if (!n)
                return std::nullopt;
            delay = {*n, 1000};
        } else if (pieces.size() == 2) {
            auto n = wholeNumber(pieces[0]);
            auto d = wholeNumber(pieces[1]);
            if (!n || !d)
                return std::nullopt;
            delay = {*n, *d};
        } else {
            return std::nullopt;
        }
    }
    // Signs and zero parse as whole numbers, so "-5" and "1/0" are refused only here.
    if (!delay.isValid())
        return std::nullopt;
    return delay;
}

void to_json(nlohmann::json& json, const FrameDelay& delay)
{
    json = nlohmann::json {{"numerator", delay.numerator}, {"denominator", delay.denominator}};
}

void from_json(const nlohmann::json& json, FrameDelay& delay)
{
    FrameDelay result;
    // Before `::` the parameter named json is ignored, so this calls the namespace's function.
    result.numerator = json::integerAt(json, "numerator");
    result.denominator = json::integerAt(json, "denominator");
    delay = result;
}

void to_json(nlohmann::json& json, const LoopMode& mode)
{
    json = loop_mode::rawValue(mode);
}

void from_json(const nlohmann::json& json, LoopMode& mode)
{
    auto raw = json::integer(json);
    auto parsed = loop_mode::fromRawValue(raw);
    // fail() never returns, so the dereference below always has a value.
    if (!parsed)
        json::fail(JsonError::dataCorrupted, "unknown loop mode");
    mode = *parsed;
}

} // namespace pixmoor

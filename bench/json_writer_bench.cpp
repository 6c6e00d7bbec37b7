// Strings written into JSON text as a map's save and the exports write them:
// 10,000 strings of one kind each, handed on 64 KiB at a time as a map's text
// is. `writer_` is json::Writer's own escaping; beside it, in the same run,
// `baseline_dump_` writes each string the way the version before wrote any
// string that was not plain ASCII: a JSON value made of it and dumped by the
// library (dump()'s bytes, the same text).
//
// The kinds: short names with UTF-8, names with a quote, long UTF-8 text,
// and text with new lines and tabs. Short names and long text of plain ASCII
// (`writer_plain_names`, `writer_long_plain`) were written as they stand by
// the version before too, after a check of each byte; they stand here as
// the floor of the others.

#include "document/JsonWriter.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace pixmoor;

enum class Kind { plainNames, utf8Names, quotedNames, longPlain, longUtf8, escapes };

std::vector<std::string> strings(Kind kind)
{
    std::vector<std::string> made;
    for (int i = 0; i < 10'000; ++i) {
        const std::string number = std::to_string(i);
        switch (kind) {
        case Kind::plainNames: made.push_back("Enemy " + number); break;
        case Kind::utf8Names: made.push_back("\xC3\x89nemi \xE2\x80\x94 " + number); break;
        case Kind::quotedNames: made.push_back("The \"boss\" " + number); break;
        case Kind::longPlain: {
            std::string text;
            while (text.size() < 300)
                text += "A tile map of a castle, level " + number + ". ";
            made.push_back(text);
            break;
        }
        case Kind::longUtf8: {
            std::string text;
            while (text.size() < 300)
                text += "Ch\xC3\xA2teau \xE2\x80\x9C" + number + "\xE2\x80\x9D \xF0\x9F\x8F\xB0 ";
            made.push_back(text);
            break;
        }
        case Kind::escapes: made.push_back("Line one\n\tLine two " + number + "\n\tLine three\r\n"); break;
        }
    }
    return made;
}

void writeStrings(benchmark::State& state, Kind kind, bool dumped)
{
    const std::vector<std::string> texts = strings(kind);
    int64_t bytes = 0;
    for (const std::string& text : texts)
        bytes += int64_t(text.size());
    json::Writer out;
    out.reserve(size_t(128) << 10);
    for (auto _ : state) {
        out.beginArray();
        for (const std::string& text : texts) {
            if (dumped)
                out.value(nlohmann::json(text));
            else
                out.string(text);
            if (out.size() >= (size_t(64) << 10)) {
                benchmark::DoNotOptimize(out.text().data());
                out.clearText();
            }
        }
        out.endArray();
        benchmark::DoNotOptimize(out.text().data());
        out.clearText();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

} // namespace

BENCHMARK_CAPTURE(writeStrings, writer_plain_names, Kind::plainNames, false);
BENCHMARK_CAPTURE(writeStrings, writer_utf8_names, Kind::utf8Names, false);
BENCHMARK_CAPTURE(writeStrings, baseline_dump_utf8_names, Kind::utf8Names, true);
BENCHMARK_CAPTURE(writeStrings, writer_quoted_names, Kind::quotedNames, false);
BENCHMARK_CAPTURE(writeStrings, baseline_dump_quoted_names, Kind::quotedNames, true);
BENCHMARK_CAPTURE(writeStrings, writer_long_plain, Kind::longPlain, false);
BENCHMARK_CAPTURE(writeStrings, writer_long_utf8, Kind::longUtf8, false);
BENCHMARK_CAPTURE(writeStrings, baseline_dump_long_utf8, Kind::longUtf8, true);
BENCHMARK_CAPTURE(writeStrings, writer_escapes, Kind::escapes, false);
BENCHMARK_CAPTURE(writeStrings, baseline_dump_escapes, Kind::escapes, true);

// The JSON codec against RapidJSON (DOM), nlohmann-json and simdjson (DOM, parsing only)
// on the same documents: parse, format, and name lookups in one large object. After the
// usual table a summary gives each document's throughput in MB/s (10^6 bytes a second)
// and the codec's ratio to each peer, all from this one run.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace {

using kvt::json::FormatJson;
using kvt::json::ParseJson;

// Document 0, a small object of three members: one empty string, one integer and one numeric
// string.
const std::string& SettingsRecord() {
    static const std::string text = R"({"Name":"","Tag":0,"LastSeleID":"0"})";
    return text;
}

// About 1 MB: an array of objects with integers, fractions and Chinese strings.
const std::string& MixedArray() {
    // The generator is seeded with a fixed value, so every run and every library gets the same
    // bytes. The loop stops after the first object that takes the text past 1,000,000 bytes, so
    // the final size is slightly over 1 MB.
    static const std::string text = [] {
        const char* names[] = {"上证指数", "深证成指", "创业板指",
                               "沪深300",  "中小板指", "银行板块"};
        std::mt19937 random(42);
        std::string out = "[";
        for (int i = 0; out.size() < 1000000; ++i) {
            if (i > 0) {
                out += ",";
            }
            // Each object gets a sequential id, a code that grows with it, and a name picked at
            // random from the six above. The price is between 0 and 999.99 and the change is
            // always negative. std::to_string prints both with six decimals.
            out += R"({"id":)" + std::to_string(i) + R"(,"code":"0X)" + std::to_string(600000 + i) +
                   R"(","name":")" + names[random() % 6] + R"(","price":)" +
                   std::to_string(random() % 100000 / 100.0) + R"(,"change":-)" +
                   std::to_string(random() % 1000 / 1000.0) + R"(,"valid":true,"tags":[1,2,3]})";
        }
        return out + "]";
    }();
    return text;
}

// Names are "member_0", "member_1" and so on. LookupNames builds the same names, so every lookup
// hits an existing member.
std::string MemberName(int i) {
    std::string name = "member_";
    name += std::to_string(i);
    return name;
}

// `members` members named by `name`, each holding its number.
template <typename Name>
std::string ObjectText(int members, Name name) {
    std::string out = "{";
    for (int i = 0; i < members; ++i) {
        if (i > 0) {
            out += ",";
        }
        // Names are written without escaping, so the callback must return text that is already
        // valid inside a JSON string.
        out += "\"" + name(i) + "\":" + std::to_string(i);
    }
    return out + "}";
}

std::string WideObjectText(int members) {
    return ObjectText(members, MemberName);
}

// 80,000 members whose names differ only after a U+0000 unit, so they all share one name
// hash: the cost of colliding names stays visible.
std::string CollidingObjectText() {
    return ObjectText(80000, [](int i) { return "\\u0000" + std::to_string(i); });
}

// The number of documents. It bounds DenseRange in the registrations and the rows of the summary,
// and must match the length of kDocumentLabels and the cases in Document.
constexpr int kDocuments = 4;
const char* const kDocumentLabels[kDocuments] = {"settings record", "1 MB mixed array",
                                                 "100k-member object", "80k colliding names"};

// Each document is built once, on first use, and then shared by reference. Any index other than 0
// to 2 returns the colliding object.
const std::string& Document(int which) {
    static const std::string wide = WideObjectText(100000);
    static const std::string colliding = CollidingObjectText();
    switch (which) {
        case 0:
            return SettingsRecord();
        case 1:
            return MixedArray();
        case 2:
            return wide;
        default:
            return colliding;
    }
}

// Bytes processed is iterations × document size, which lets the console show a bytes-per-second
// figure. Labels and sizes are indexed by the same document number.
void Label(benchmark::State& state, int which) {
    state.SetLabel(kDocumentLabels[which]);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(Document(which).size()));
}

// --- parse -----------------------------------------------------------------------------

void BM_Parse_Qx(benchmark::State& state) {
    const std::string& text = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Only the parse is timed. The result's pointer goes through DoNotOptimize so the work
        // cannot be removed.
        auto root = ParseJson(text);
        benchmark::DoNotOptimize(root.get());
    }
    Label(state, static_cast<int>(state.range(0)));
}

void BM_Parse_RapidJSON(benchmark::State& state) {
    const std::string& text = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new Document is made on each iteration, so its allocation is part of the measured
        // cost, as with the other parsers.
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(doc.IsObject());
    }
    Label(state, static_cast<int>(state.range(0)));
}

void BM_Parse_Nlohmann(benchmark::State& state) {
    const std::string& text = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc.is_object());
    }
    Label(state, static_cast<int>(state.range(0)));
}

// simdjson's DOM parser as it is meant to be used: one parser reused for every document
// (its buffers are allocated once) and the text padded once, outside the loop.
void BM_Parse_Simdjson(benchmark::State& state) {
    // Padding copies the text once. Only parser.parse is timed.
    const simdjson::padded_string text(Document(static_cast<int>(state.range(0))));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element doc;
        // Both the error code and the element are passed to DoNotOptimize. A failed parse is still
        // counted as an iteration.
        const auto error = parser.parse(text).get(doc);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(doc.is_object());
    }
    Label(state, static_cast<int>(state.range(0)));
}

// --- format ----------------------------------------------------------------------------

void BM_Format_Qx(benchmark::State& state) {
    // Parsing happens once, outside the loop, so only FormatJson is timed. The same pattern is
    // used for RapidJSON and nlohmann.
    const auto root = ParseJson(Document(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto text = FormatJson(root.get());
        benchmark::DoNotOptimize(text.data());
    }
    Label(state, static_cast<int>(state.range(0)));
}

void BM_Format_RapidJSON(benchmark::State& state) {
    const std::string& source = Document(static_cast<int>(state.range(0)));
    rapidjson::Document doc;
    doc.Parse(source.data(), source.size());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    Label(state, static_cast<int>(state.range(0)));
}

void BM_Format_Nlohmann(benchmark::State& state) {
    const auto doc = nlohmann::json::parse(Document(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto text = doc.dump();
        benchmark::DoNotOptimize(text.data());
    }
    Label(state, static_cast<int>(state.range(0)));
}

// --- 10,000 lookups by name in an object of N members ----------------------------------

constexpr int kLookups = 10000;

// The fixed seed gives every library the same 10,000 names in the same order. Each index lies in
// [0, members).
std::vector<std::string> LookupNames(int members) {
    std::vector<std::string> names;
    std::mt19937 random(7);
    for (int i = 0; i < kLookups; ++i) {
        names.push_back(MemberName(static_cast<int>(random() % static_cast<unsigned>(members))));
    }
    return names;
}

void BM_Lookup_Qx(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    const auto root = ParseJson(WideObjectText(members));
    // The cast depends on WideObjectText always producing an object at the root.
    const auto* object = static_cast<const kvt::json::TqxJSONobject*>(root.get());
    std::vector<kvt::WideString> names;
    for (const auto& name : LookupNames(members)) {
        // Each char is widened on its own, which keeps the name intact only because every
        // generated name is ASCII.
        names.emplace_back(name.begin(), name.end());
    }
    for (auto _ : state) {
        for (const auto& name : names) {
            benchmark::DoNotOptimize(object->MemberByName(name));
        }
    }
    // Items are counted as lookups (10,000 per iteration), not bytes, so the console shows lookups
    // per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLookups);
}

void BM_Lookup_RapidJSON(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    const std::string text = WideObjectText(members);
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    const auto names = LookupNames(members);
    for (auto _ : state) {
        for (const auto& name : names) {
            benchmark::DoNotOptimize(doc.FindMember(name.c_str()));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLookups);
}

void BM_Lookup_Nlohmann(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    const auto doc = nlohmann::json::parse(WideObjectText(members));
    const auto names = LookupNames(members);
    for (auto _ : state) {
        for (const auto& name : names) {
            benchmark::DoNotOptimize(doc.find(name));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kLookups);
}

// --- summary ---------------------------------------------------------------------------

// The console report, then a summary of the same runs: MB/s per document for each
// library and the codec's ratio to each peer (above 1: the codec is faster). With
// repetitions (as `./run bench` runs it, interleaved at random so that a slow spell of
// the machine falls on every library alike) the console shows each benchmark's median and
// spread, and the summary uses the median of the repetitions.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Aggregate rows are shown only for the median and cv, and are not stored. Single runs are
    // both shown and stored. Repeated runs are stored but hidden, so Seconds takes its own median
    // from the raw repetitions.
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool repeated = run.repetitions > 1;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median" || run.aggregate_name == "cv") {
                    shown.push_back(run);
                }
                continue;
            }
            if (!repeated) {
                shown.push_back(run);
            }
            if (run.error_occurred || run.iterations == 0) {
                continue;
            }
            // Accumulated real time divided by iterations gives seconds per iteration. For a
            // lookup run, one iteration is 10,000 lookups.
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            // Stored by function name and argument. The argument is the document index 0 to 3 for
            // parse and format, and the member count for lookups.
            seconds_[run.run_name.function_name][std::stoi(run.run_name.args)].push_back(seconds);
        }
        ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override {
        // The summary is printed after the console table has finished.
        ConsoleReporter::Finalize();
        PrintThroughput("parse", {"Qx", "RapidJSON", "Nlohmann", "Simdjson"});
        PrintThroughput("format", {"Qx", "RapidJSON", "Nlohmann"});
        PrintLookups();
    }

  private:
    // A figure, or "-" for a run that did not happen (filtered out, failed or not
    // registered).
    static void PrintFigure(int width, const char* format, double figure) {
        // Zero or less stands for a missing run and prints "-", right-aligned to the column width.
        if (figure > 0) {
            std::printf(format, figure);
        } else {
            std::printf("%*s", width, "-");
        }
    }

    // Seconds per iteration (the median of the repetitions), or 0 when the run is missing
    // (filtered out or failed).
    double Seconds(const std::string& family, int arg) const {
        // Two-level lookup: a missing family or argument, or one with no successful runs, gives 0.
        const auto f = seconds_.find(family);
        if (f == seconds_.end()) {
            return 0;
        }
        const auto a = f->second.find(arg);
        if (a == f->second.end() || a->second.empty()) {
            return 0;
        }
        std::vector<double> sorted = a->second;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t middle = sorted.size() / 2;
        // Median: {3,1,2} sorts to {1,2,3} and gives 2. With an even count, {4,1,3,2} gives
        // (2+3)/2 = 2.5.
        return sorted.size() % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

    void PrintThroughput(const char* operation, const std::vector<std::string>& libraries) {
        // Capitalises the first letter of the operation to rebuild the function name: "parse"
        // becomes "BM_Parse_". The operation is assumed to start with a lowercase letter.
        const std::string prefix = std::string("BM_") +
                                   static_cast<char>(operation[0] - 'a' + 'A') + (operation + 1) +
                                   "_";
        std::printf("\n%s, MB/s", operation);
        for (std::size_t i = 1; i < libraries.size(); ++i) {
            std::printf("; Qx/%s", libraries[i].c_str());
        }
        std::printf("\n%-22s", "document");
        for (const auto& library : libraries) {
            std::printf("%12s", library.c_str());
        }
        for (std::size_t i = 1; i < libraries.size(); ++i) {
            std::printf("%14s", ("Qx/" + libraries[i]).c_str());
        }
        std::printf("\n");
        for (int doc = 0; doc < kDocuments; ++doc) {
            std::printf("%-22s", kDocumentLabels[doc]);
            std::vector<double> rates;
            for (const auto& library : libraries) {
                const double seconds = Seconds(prefix + library, doc);
                // MB/s is bytes / seconds / 10^6. For example, 1,000,000 bytes at 0.002 s per
                // iteration gives 500.0.
                rates.push_back(seconds > 0 ? Document(doc).size() / seconds / 1e6 : 0);
                PrintFigure(12, "%12.1f", rates.back());
            }
            for (std::size_t i = 1; i < rates.size(); ++i) {
                // Qx's rate divided by the peer's: 500 MB/s against 250 MB/s prints 2.00. When
                // either rate is missing, the column shows "-".
                PrintFigure(14, "%14.2f", rates[0] > 0 && rates[i] > 0 ? rates[0] / rates[i] : 0);
            }
            std::printf("\n");
        }
    }

    void PrintLookups() {
        std::printf("\n10,000 lookups, ms\n%-12s%12s%12s%12s\n", "members", "Qx", "RapidJSON",
                    "Nlohmann");
        for (const int members : {1000, 10000, 100000}) {
            std::printf("%-12d", members);
            for (const char* library : {"Qx", "RapidJSON", "Nlohmann"}) {
                PrintFigure(12, "%12.3f",
                            Seconds(std::string("BM_Lookup_") + library, members) * 1e3);
            }
            std::printf("\n");
        }
        const double small = Seconds("BM_Lookup_Qx", 1000);
        const double large = Seconds("BM_Lookup_Qx", 100000);
        if (small > 0 && large > 0) {
            // The ratio of the time at 100,000 members to the time at 1,000. For example, 0.4 ms
            // against 0.2 ms prints 2.00x.
            std::printf("Qx growth from 1k to 100k members: %.2fx\n", large / small);
        }
    }

    // Function name, then argument, then seconds per iteration for each repetition, filled by
    // ReportRuns and read by Seconds.
    std::map<std::string, std::map<int, std::vector<double>>> seconds_;
};

}  // namespace

// DenseRange(0, kDocuments - 1) passes the document indices 0 to 3 as range(0).
BENCHMARK(BM_Parse_Qx)->DenseRange(0, kDocuments - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse_RapidJSON)->DenseRange(0, kDocuments - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse_Nlohmann)->DenseRange(0, kDocuments - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse_Simdjson)->DenseRange(0, kDocuments - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Format_Qx)->DenseRange(0, kDocuments - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Format_RapidJSON)->DenseRange(0, kDocuments - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Format_Nlohmann)->DenseRange(0, kDocuments - 1)->Unit(benchmark::kMicrosecond);
// Lookup arguments are member counts, and they must match the list in PrintLookups for the summary
// to find them.
BENCHMARK(BM_Lookup_Qx)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lookup_RapidJSON)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lookup_Nlohmann)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Flags that Initialize did not consume end the program with status 1 before any benchmark
    // runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Passing the reporter makes the console table and the summary come from the same runs.
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

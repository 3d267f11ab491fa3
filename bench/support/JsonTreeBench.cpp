// The SDK's JSON tree beside RapidJSON's DOM on the same 1 MB bridge document, in one binary.
// Targets: parse time, memory held by the parsed tree and compact write time each at most 2 times
// RapidJSON's.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <string>

#include "support/json/JSONNode.h"
#include "support/json/JSONReader.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A bridge's configuration as the bridge serves it: lights with their state, colour points and
// gradients, groups, scenes and sensors, repeated until the text reaches about `bytes`.
std::string bridge_document(size_t bytes) {
    std::string text = "{\"config\":{\"name\":\"Living room bridge\",\"apiversion\":\"1.60.0\",\"mac\":"
                       "\"02:12:34:01:02:03\",\"whitelist\":{}},\"lights\":{";
    int light = 0;
    while (text.size() < bytes / 2) {
        const std::string id = std::to_string(++light);
        if (light > 1) {
            text += ',';
        }
        text += "\"" + id + "\":{\"state\":{\"on\":" + (light % 2 ? "true" : "false") +
                ",\"bri\":" + std::to_string(light % 254) + ",\"hue\":" + std::to_string(light * 97 % 65535) +
                ",\"sat\":254,\"effect\":\"none\",\"xy\":[0.4573,0." + std::to_string(4100 + light % 50) +
                "],\"ct\":366,\"alert\":\"select\",\"colormode\":\"xy\",\"mode\":\"homeautomation\",\"reachable\":true},"
                "\"swupdate\":{\"state\":\"noupdates\",\"lastinstall\":\"2026-11-02T10:11:12\"},\"type\":"
                "\"Extended color light\",\"name\":\"Lamp " + id + "\",\"modelid\":\"CVLS02\",\"manufacturername\":"
                "\"Dravlen Qir\",\"productname\":\"Gradient strip\",\"capabilities\":{\"certified\":"
                "true,\"control\":{\"mindimlevel\":40,\"maxlumen\":1600,\"colorgamuttype\":\"C\",\"colorgamut\":"
                "[[0.6915,0.3083],[0.17,0.7],[0.1532,0.0475]],\"ct\":{\"min\":153,\"max\":500}},\"streaming\":"
                "{\"renderer\":true,\"proxy\":true}},\"config\":{\"archetype\":\"light_strip\",\"function\":"
                "\"mixed\",\"direction\":\"omnidirectional\"},\"uniqueid\":\"02:12:34:01:0b:d5:" + id + "-0b\","
                "\"swversion\":\"1.104.2\",\"gradient\":{\"points\":[{\"x\":0.675,\"y\":0.322},{\"x\":0.409,"
                "\"y\":0.518},{\"x\":0.167,\"y\":0.04}],\"segments\":7,\"offset\":-1.5e-3},\"note\":null}";
    }
    text += "},\"groups\":{";
    int group = 0;
    while (text.size() < bytes) {
        const std::string id = std::to_string(++group);
        if (group > 1) {
            text += ',';
        }
        text += "\"" + id + "\":{\"name\":\"Entertainment area " + id + "\",\"lights\":[\"1\",\"2\",\"3\",\"4\","
                "\"5\",\"6\",\"7\",\"8\"],\"type\":\"Entertainment\",\"class\":\"TV\",\"stream\":{\"proxymode\":"
                "\"auto\",\"proxynode\":\"/bridge\",\"active\":false,\"owner\":null},\"locations\":{\"1\":[-0.5,"
                "0.8,0],\"2\":[0.5,0.8,0],\"3\":[-1,0,-0.25],\"4\":[1,0,-0.25],\"5\":[0,1,0.123456789012345]},"
                "\"state\":{\"all_on\":false,\"any_on\":true},\"recycle\":false,\"scenes\":[{\"id\":\"sc" + id +
                "\",\"name\":\"Relax \\u00e9t\\u00e9\",\"lastupdated\":\"2026-12-01T20:00:00\",\"version\":2}]}";
    }
    text += "}}";
    return text;
}

const std::string& document() {
    static const std::string text = bridge_document(1 << 20);
    return text;
}

size_t heap_in_use() {
    return mallinfo2().uordblks;
}

// Parse and hold: the time of the parse and the heap the parsed tree keeps.
struct ParseFigures {
    double seconds = 0;
    size_t bytes = 0;
};

ParseFigures tree_parse() {
    const size_t before = heap_in_use();
    const auto start = Clock::now();
    support::JSONParseResult parsed = support::JSONReader::parse(document());
    ParseFigures figures{seconds_since(start), heap_in_use() - before};
    benchmark::DoNotOptimize(parsed.ok);
    return figures;
}

ParseFigures rapidjson_parse() {
    const size_t before = heap_in_use();
    const auto start = Clock::now();
    rapidjson::Document parsed;
    parsed.Parse(document().data(), document().size());
    ParseFigures figures{seconds_since(start), heap_in_use() - before};
    benchmark::DoNotOptimize(parsed.HasParseError());
    return figures;
}

// Parse of the document by the tree and by RapidJSON in turns (tree, RapidJSON, RapidJSON, tree),
// so that the machine's load falls on both alike.
void BM_JsonTreeParseVsRapidJsonDom(benchmark::State& state) {
    double tree_seconds = 0;
    double rapid_seconds = 0;
    size_t tree_bytes = 0;
    size_t rapid_bytes = 0;
    tree_parse();
    rapidjson_parse();
    for (auto _ : state) {
        for (const bool tree_first : {true, false}) {
            const ParseFigures first = tree_first ? tree_parse() : rapidjson_parse();
            const ParseFigures second = tree_first ? rapidjson_parse() : tree_parse();
            const ParseFigures& tree = tree_first ? first : second;
            const ParseFigures& rapid = tree_first ? second : first;
            tree_seconds += tree.seconds;
            rapid_seconds += rapid.seconds;
            tree_bytes = tree.bytes;
            rapid_bytes = rapid.bytes;
        }
    }
    state.counters["document_bytes"] = static_cast<double>(document().size());
    state.counters["tree_ms"] = 1000 * tree_seconds / (2.0 * static_cast<double>(state.iterations()));
    state.counters["rapidjson_ms"] = 1000 * rapid_seconds / (2.0 * static_cast<double>(state.iterations()));
    state.counters["parse_vs_rapidjson"] = tree_seconds / rapid_seconds;
    state.counters["tree_heap_bytes"] = static_cast<double>(tree_bytes);
    state.counters["rapidjson_heap_bytes"] = static_cast<double>(rapid_bytes);
    state.counters["memory_vs_rapidjson"] = static_cast<double>(tree_bytes) / static_cast<double>(rapid_bytes);
}
BENCHMARK(BM_JsonTreeParseVsRapidJsonDom)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// Compact write of the parsed document by the tree and by RapidJSON's writer, in turns.
void BM_JsonTreeWriteVsRapidJsonWriter(benchmark::State& state) {
    const support::JSONNode tree = support::JSONReader::parse(document()).node;
    rapidjson::Document dom;
    dom.Parse(document().data(), document().size());
    const auto tree_write = [&] {
        const auto start = Clock::now();
        std::string text = tree.write();
        benchmark::DoNotOptimize(text.data());
        return seconds_since(start);
    };
    const auto rapid_write = [&] {
        const auto start = Clock::now();
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        dom.Accept(writer);
        std::string text(buffer.GetString(), buffer.GetSize());
        benchmark::DoNotOptimize(text.data());
        return seconds_since(start);
    };
    tree_write();
    rapid_write();
    double tree_seconds = 0;
    double rapid_seconds = 0;
    for (auto _ : state) {
        tree_seconds += tree_write();
        rapid_seconds += rapid_write();
        rapid_seconds += rapid_write();
        tree_seconds += tree_write();
    }
    state.counters["tree_ms"] = 1000 * tree_seconds / (2.0 * static_cast<double>(state.iterations()));
    state.counters["rapidjson_ms"] = 1000 * rapid_seconds / (2.0 * static_cast<double>(state.iterations()));
    state.counters["write_vs_rapidjson"] = tree_seconds / rapid_seconds;
}
BENCHMARK(BM_JsonTreeWriteVsRapidJsonWriter)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

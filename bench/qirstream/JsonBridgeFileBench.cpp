// Parsing and writing a large bridge file: the SDK's JSON tree and the data
// model against RapidJSON's own DOM on the same text.

#include "qirstream/model/QirStreamData.h"
#include "support/json/JSONReader.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <memory>
#include <string>

using namespace qirstream;

namespace {

constexpr int kBridges = 5;
constexpr int kGroups = 10;
constexpr int kLights = 20;
constexpr int kScenes = 10;

std::shared_ptr<BridgeSettings> settings()
{
    static const auto shared = std::make_shared<BridgeSettings>();
    return shared;
}

GroupPtr make_group(int b, int g)
{
    auto group = std::make_shared<Group>();
    group->SetId("group-" + std::to_string(b) + "-" + std::to_string(g));
    group->SetName("Entertainment area " + std::to_string(g));
    group->SetClassType(GROUPCLASS_SCREEN);
    for (int l = 0; l < kLights; ++l) {
        const double x = -1.0 + 2.0 * l / (kLights - 1);
        Light light("light-" + std::to_string(l), Location(x, 1.0 / 3.0, -0.25), "Lamp " + std::to_string(l),
            "CVLS02", "tv_light_strip", true, false, l % 7);
        light.SetColor(Color(0.8, 0.123456, 0.5));
        if (l % 4 == 0) {
            light.SetGradient({Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)});
        }
        group->AddLight(light);
    }
    for (int s = 0; s < kScenes; ++s) {
        group->GetScenes()->push_back(std::make_shared<Scene>("scene-" + std::to_string(s), "tag" + std::to_string(s),
            "Scene " + std::to_string(s), "x_r" + std::to_string(g) + "_d" + std::to_string(s), "image"));
    }
    return group;
}

const std::string& bridge_file_text()
{
    static const std::string text = [] {
        QirStreamData data(settings());
        data.SetBridges(std::make_shared<BridgeList>());
        for (int b = 0; b < kBridges; ++b) {
            auto bridge = std::make_shared<Bridge>("02123400000" + std::to_string(b),
                "192.168.1." + std::to_string(10 + b), true, settings());
            bridge->SetModelId("KWZ002");
            bridge->SetApiversion("1.60.0");
            bridge->SetUser("application-key-" + std::to_string(b));
            bridge->SetClientKey(std::string(32, 'F'));
            bridge->SetCertificate("-----BEGIN CERTIFICATE-----\nMIIBxTCCAWugAwIBAgIJAK\n-----END CERTIFICATE-----\n");
            for (int g = 0; g < kGroups; ++g) {
                bridge->GetGroups()->push_back(make_group(b, g));
            }
            data.GetBridges()->push_back(bridge);
        }
        return data.SerializeToString();
    }();
    return text;
}

void BM_RapidJsonDomParse(benchmark::State& state)
{
    const std::string& text = bridge_file_text();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidJsonDomParse)->Unit(benchmark::kMillisecond);

void BM_JsonTreeParse(benchmark::State& state)
{
    const std::string& text = bridge_file_text();
    for (auto _ : state) {
        support::JSONParseResult parsed = support::JSONReader::parse(text);
        benchmark::DoNotOptimize(parsed.ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonTreeParse)->Unit(benchmark::kMillisecond);

void BM_BridgeFileLoad(benchmark::State& state)
{
    const std::string& text = bridge_file_text();
    for (auto _ : state) {
        QirStreamData data(settings());
        benchmark::DoNotOptimize(data.DeserializeFromString(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BridgeFileLoad)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDomPrettyWrite(benchmark::State& state)
{
    rapidjson::Document document;
    document.Parse(bridge_file_text().c_str());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent('\t', 1);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
}
BENCHMARK(BM_RapidJsonDomPrettyWrite)->Unit(benchmark::kMillisecond);

void BM_BridgeFileWrite(benchmark::State& state)
{
    QirStreamData data(settings());
    data.DeserializeFromString(bridge_file_text());
    for (auto _ : state) {
        std::string text = data.SerializeToString();
        benchmark::DoNotOptimize(text.size());
    }
    state.counters["bytes"] = static_cast<double>(bridge_file_text().size());
}
BENCHMARK(BM_BridgeFileWrite)->Unit(benchmark::kMillisecond);

} // namespace

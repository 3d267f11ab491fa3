#include "qirstream/model/Color.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/transport/ProtocolSerializer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::shared_ptr<qirstream::StreamOptions> TwentyChannelOptions(bool vornV2)
{
    auto group = std::make_shared<qirstream::Group>();
    group->SetId("1a8d99cc-967b-44f2-9202-43f976c0fa6b");
    for (int channel = 0; channel < 20; ++channel) {
        auto light = std::make_shared<qirstream::Light>();
        light->SetId(std::to_string(channel));
        light->SetColor(qirstream::Color(channel / 20.0, 0.5, 1.0 - channel / 20.0));
        group->GetLights()->push_back(light);
    }
    auto options = std::make_shared<qirstream::StreamOptions>();
    options->group = group;
    options->isVornV2 = vornV2;
    return options;
}

// Target: at most 2 us per 20-channel message, including the serialiser's construction.
void SerializeTwentyChannels(benchmark::State& state)
{
    const auto options = TwentyChannelOptions(state.range(0) == 2);
    std::uint8_t sequence = 0;
    for (auto _ : state) {
        const qirstream::ProtocolSerializer serializer(options);
        auto message = serializer.Serialize(sequence++);
        benchmark::DoNotOptimize(message.data());
    }
}
BENCHMARK(SerializeTwentyChannels)->Arg(1)->Arg(2)->ArgName("protocol");

}  // namespace

#include "StreamReceiver.h"

#include "V2Renderer.h"

#include <time.h>

namespace bridgesim {

StreamReceiver::StreamReceiver(BridgeState& state, FrameLog& frames) : mState(state), frames_(frames) {}

void StreamReceiver::receive(const std::string& transport, const std::string& peer, const std::string& identity,
                             const std::string& bytes) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const BridgeModel model = mState.snapshot();
    const V2Renderer renderer(model);
    std::vector<std::string> areaIds;
    for (const auto& area : model.areas)
        areaIds.push_back(renderer.ids().uuid("entertainment_configuration", area.id));

    FrameLog::Frame frame;
    frame.transport = transport;
    frame.peer = peer;
    frame.identity = identity;
    frame.receivedUs = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    frame.message = StreamDecoder::decode(bytes, areaIds);

    const Application* sender = model.findStreamIdentity(identity);
    auto ownedBySender = [&](const Area& area) {
        if (area.owner.empty())
            return false;
        if (identity.empty())
            return true;  // plain UDP carries no identity
        return sender && sender->username == area.owner;
    };
    if (frame.message.valid) {
        for (size_t i = 0; i < model.areas.size(); ++i) {
            const bool named = frame.message.major == 1 || areaIds[i] == frame.message.area;
            if (named && ownedBySender(model.areas[i]))
                frame.accepted = true;
        }
    }
    frames_.add(std::move(frame));
}

}  // namespace bridgesim

#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace qirstream {

class AreaClaim;
class Bridge;

// A streaming session: activation, connection, frames, stop.
class IStream {
public:
    virtual ~IStream() = default;

    virtual void SetRenderCallback(std::function<void()> callback) = 0;
    virtual bool Start(std::shared_ptr<Bridge> bridge) = 0;
    virtual bool StartWithRenderThread(std::shared_ptr<Bridge> bridge) = 0;
    virtual void Stop() = 0;
    virtual void Stop(std::shared_ptr<Bridge> bridge) = 0;
    virtual bool IsStreaming() = 0;
    virtual void RenderFrame() = 0;
    virtual std::uint32_t GetFrameCount() = 0;
    virtual void UpdateGroup(std::shared_ptr<Bridge> bridge) = 0;
    // Called once per session, from the thread that sends, when the bridge can no longer be
    // reached over the stream; the session goes on until it is stopped.
    virtual void SetConnectionLostCallback(std::function<void()> /*callback*/) {}
    // What the stream knows of its area's claim at the bridge; none when its starters keep none.
    virtual std::shared_ptr<AreaClaim> GetAreaClaim() { return nullptr; }
    // Sends the stop of an area that an earlier session left claimed (see AreaClaim), judged by
    // this record of the bridge: nothing when another application streams to that area now.
    virtual void ReleaseUnreleasedArea(std::shared_ptr<Bridge> /*bridge*/) {}
};

} // namespace qirstream

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // The areas of this record that the bridge reports active with this application as their
    // owner while no session of this stream streams to them.
    virtual std::vector<std::string> AreasLeftClaimed(const Bridge& /*bridge*/) { return {}; }
    // Sends the stop of those areas of a record that a full read of the bridge has just set; the
    // area claim keeps those whose stop does not go through, for the quit.
    virtual void ReleaseAreasLeftClaimed(const std::shared_ptr<Bridge>& /*read*/,
                                         const std::vector<std::string>& /*groupIds*/)
    {
    }
    // At a stop asked for (a quit) and at a connection check that the bridge answered: the stop,
    // once more, of the areas the claim keeps, where this current record of the bridge still shows
    // them left claimed.
    virtual void ReleaseAreasStillLeftClaimed(const std::shared_ptr<Bridge>& /*bridge*/) {}
    // At the end of a quit that gave up a start: the area's stop again once the quit's bound ends.
    virtual void StopGivenUpStartAgain() {}
    // The stop, once more, of an area whose start was given up and that this current record of
    // the bridge shows left claimed: the bridge carried the start out after all.
    virtual void StopStartsCarriedOutAfterGivingUp(const std::shared_ptr<Bridge>& /*bridge*/) {}
    // Ends the session, sending no stop, when one runs to an area that this read of its bridge no
    // longer reports active for this application (stopped at the bridge, taken by another, gone);
    // true when it did.
    virtual bool EndSessionIfAreaLostIn(const Bridge& /*read*/) { return false; }
};

} // namespace qirstream

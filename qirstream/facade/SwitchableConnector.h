#pragma once

#include "qirstream/transport/IConnector.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace qirstream {

// A connector that can be exchanged under a stream that keeps its connector for life. A
// replacement waits until the current transport is closed: an open session keeps sending through
// the connector it was opened with, and the next connection uses the new one.
class SwitchableConnector : public IConnector {
public:
    explicit SwitchableConnector(std::shared_ptr<IConnector> connector);

    bool Connect(std::shared_ptr<Bridge> bridge, std::uint16_t port) override;
    void Disconnect() override;
    bool Send(const std::uint8_t* data, std::uint32_t size) override;

    void Replace(std::shared_ptr<IConnector> connector);
    // The connector that the next connection will use.
    std::shared_ptr<IConnector> GetNext();

private:
    std::shared_ptr<IConnector> Current();

    std::mutex Mutex;
    std::shared_ptr<IConnector> CurrentConnector;
    std::shared_ptr<IConnector> NextConnector;
};

} // namespace qirstream

#include "qirstream/facade/SwitchableConnector.h"

#include <utility>

namespace qirstream {

SwitchableConnector::SwitchableConnector(std::shared_ptr<IConnector> connector)
    : CurrentConnector(std::move(connector))
{
}

bool SwitchableConnector::Connect(std::shared_ptr<Bridge> bridge, std::uint16_t port)
{
    std::shared_ptr<IConnector> previous;
    std::shared_ptr<IConnector> connector;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        if (NextConnector) {
            previous = std::exchange(CurrentConnector, std::move(NextConnector));
        }
        connector = CurrentConnector;
    }
    if (previous) {
        previous->Disconnect();
    }
    return connector->Connect(std::move(bridge), port);
}

void SwitchableConnector::Disconnect()
{
    Current()->Disconnect();
    std::lock_guard<std::mutex> lock(Mutex);
    if (NextConnector) {
        CurrentConnector = std::move(NextConnector);
    }
}

bool SwitchableConnector::Send(const std::uint8_t* data, std::uint32_t size)
{
    return Current()->Send(data, size);
}

void SwitchableConnector::Replace(std::shared_ptr<IConnector> connector)
{
    std::lock_guard<std::mutex> lock(Mutex);
    NextConnector = std::move(connector);
}

std::shared_ptr<IConnector> SwitchableConnector::GetNext()
{
    std::lock_guard<std::mutex> lock(Mutex);
    return NextConnector ? NextConnector : CurrentConnector;
}

std::shared_ptr<IConnector> SwitchableConnector::Current()
{
    std::lock_guard<std::mutex> lock(Mutex);
    return CurrentConnector;
}

} // namespace qirstream

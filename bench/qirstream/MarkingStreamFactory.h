#pragma once

#include "qirstream/model/Bridge.h"
#include "qirstream/model/Group.h"
#include "qirstream/bridge/IStreamFactory.h"
#include "qirstream/bridge/IStreamStarter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The pre-shared key the stream benchmarks give their bridge and their DTLS peer.
constexpr const char* ClientKey = "00112233445566778899AABBCCDDEEFF";
inline const std::vector<std::uint8_t> KeyBytes = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                   0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// The REST activation happens once per session, not per frame: the starter only marks the area
// as streamed by this application.
class MarkingStarter : public qirstream::IStreamStarter {
public:
    explicit MarkingStarter(std::shared_ptr<qirstream::Bridge> bridge) : bridge_(std::move(bridge)) {}
    bool Start(std::int32_t) override
    {
        bridge_->FindSelectedGroup()->SetActive(true);
        bridge_->FindSelectedGroup()->SetOwner(bridge_->GetAppId());
        return true;
    }
    bool Start(bool force) override { return Start(std::int32_t{force}); }
    void Stop() override { bridge_->FindSelectedGroup()->SetActive(false); }
    bool StopGroup(const std::string&) override { return true; }

private:
    std::shared_ptr<qirstream::Bridge> bridge_;
};

class MarkingFactory : public qirstream::IStreamFactory {
public:
    std::shared_ptr<qirstream::IStreamStarter> CreateStreamStarter(std::shared_ptr<qirstream::Bridge> bridge) override
    {
        return std::make_shared<MarkingStarter>(std::move(bridge));
    }
};

}  // namespace bench

#pragma once

#include "qirsdk/core/BridgeDiscoveryMethodBase.h"

#include <memory>
#include <string>
#include <vector>

namespace qirdiscover {

// Verifies a fixed list of candidate addresses, as a discovery method would verify what it found.
class CandidateListTask : public support::JobTask {
public:
    explicit CandidateListTask(std::vector<std::string> ips) : ips(std::move(ips)) {}

    void execute(std::function<void()> done) override;
    const std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>>& get_result() const { return results; }

private:
    std::vector<std::string> ips;
    std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>> results;
};

class CandidateListMethod : public qirsdk::BridgeDiscoveryMethodBase<CandidateListTask> {
public:
    explicit CandidateListMethod(std::vector<std::string> ips) : ips(std::move(ips)) {}

    qirsdk::BridgeDiscoveryClassType get_class_type() const override {
        return qirsdk::BridgeDiscoveryClassType::IPSCAN;
    }

protected:
    bool method_search(const ResultsReady& results_ready) override;

private:
    std::vector<std::string> ips;
};

}  // namespace qirdiscover

#pragma once

#include "Source/Config/Section.h"

namespace Corvane::Config {

// The identity of a program that the process tracker recognises.
class TrackingProcess : public Core::Config::Section {
public:
    TrackingProcess() : TrackingProcess("", "", "") {}
    TrackingProcess(const std::string& path, const std::string& sandboxTarget, const std::string& sandboxName);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<TrackingProcess>(*this); }

    CORVANE_CONFIG_ACCESSORS(std::string, Path)
    CORVANE_CONFIG_ACCESSORS(std::string, SandboxTarget)
    CORVANE_CONFIG_ACCESSORS(std::string, SandboxName)
};

}  // namespace Corvane::Config

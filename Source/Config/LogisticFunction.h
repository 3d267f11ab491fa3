#pragma once

#include "Source/Config/Section.h"

namespace Corvane::Config {

// The logistic curve L / (1 + e^(-k(x - x0))) of a flash's rise.
class LogisticFunction : public Core::Config::Section {
public:
    LogisticFunction(float l, float k, float x0);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<LogisticFunction>(*this); }

    CORVANE_CONFIG_ACCESSORS(float, L)
    CORVANE_CONFIG_ACCESSORS(float, k)
    CORVANE_CONFIG_ACCESSORS(float, x0)
};

}  // namespace Corvane::Config

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

// The declared shape and element type of one graph input of an ONNX model, read straight from the
// model's bytes (the inference library does not report them before a first run).
struct OnnxInputDescription {
    static constexpr int kFloat = 1;
    static constexpr int kFloat16 = 10;

    std::vector<int64_t> dimensions;  // 0 for a dimension without a fixed size
    int elementType = 0;

    // False when the bytes are not a model with a tensor input of that name.
    static bool Read(const uint8_t* model, std::size_t length, const std::string& inputName,
                     OnnxInputDescription& description);
};

}  // namespace Corvane

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

// One detection of the game-event model.
struct AIDetection {
    // Bounding box in pixels of the model input image (truncated towards zero).
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t classIndex = 0;
    // Class name and threshold from the class mapping; filled only for the debug view.
    std::string name;
    float score = 0.0f;
    float threshold = 0.0f;
    // Set by the explosion effect when the detection drove no effect area.
    bool unassigned = false;
};

// The result of one inference. Belongs to one thread at a time: the inference thread fills it and
// hands it to the GUI thread through a future.
struct AIResult {
    std::vector<AIDetection> detections;
    double preProcessMs = 0.0;
    double inferenceMs = 0.0;
    // Time the tracker spent drawing the frame into the model input.
    double inputMs = 0.0;
    std::string errorText;
    bool error = false;
};

}  // namespace Corvane

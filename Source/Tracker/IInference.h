#pragma once

#include "Source/Tracker/AIResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Graphics {
class IBitmap;
}

namespace Corvane {

// An inference engine for the game-event detector: one input image of W x H pixels with C
// channels, outputs "confidence" (one score per detection) and "coordinates" (centre x, centre y,
// width, height per detection, relative to the input size).
class IInference {
public:
    virtual ~IInference() = default;

    // Loads the model from the bytes (the engine keeps its own copy) on the adapter; true on success.
    virtual bool Init(const uint8_t* model, std::size_t length, unsigned adapter) = 0;
    // The image Run reads (W x H, 4 bytes per pixel); bound before the first Run.
    virtual void SetInput(std::shared_ptr<Graphics::IBitmap> input) = 0;
    // Pre-processes the bound input, runs the model and decodes its outputs.
    virtual AIResult Run() = 0;
    virtual unsigned GetModelInputWidth() const = 0;
    virtual unsigned GetModelInputHeight() const = 0;
    virtual unsigned GetModelChannelCount() const = 0;
    virtual bool ModelInputTypeIsFloat16() const = 0;
    virtual bool IsGpuFloat16() const = 0;
    // The native kind of image the engine reads its input from (0: pixels in main memory).
    virtual int GetNativeInputKind() const = 0;
    virtual std::wstring GetAdapterDescription() const = 0;
    virtual unsigned GetDefaultAdapter() const = 0;
    virtual unsigned GetAdapter() const = 0;
};

}  // namespace Corvane

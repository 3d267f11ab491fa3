#include "Source/Tracker/OnnxInputDescription.h"

#include <functional>

namespace Corvane {
namespace {

// A minimal reader of the protocol-buffer wire format: walks the fields of one message.
class WireReader {
public:
    WireReader(const uint8_t* data, std::size_t length) : mPosition(data), mEnd(data + length) {}

    // Calls visit(field, wireType, varint, bytes, byteLength) for every field; false on malformed input.
    bool Walk(const std::function<bool(uint32_t, uint32_t, uint64_t, const uint8_t*, std::size_t)>& visit) {
        while (mPosition < mEnd) {
            uint64_t key = 0;
            if (!Varint(key)) {
                return false;
            }
            const uint32_t field = static_cast<uint32_t>(key >> 3);
            const uint32_t wireType = static_cast<uint32_t>(key & 7);
            uint64_t value = 0;
            const uint8_t* bytes = nullptr;
            std::size_t byteLength = 0;
            switch (wireType) {
            case 0:
                if (!Varint(value))
                    return false;
                break;
            case 1:
                if (mEnd - mPosition < 8)
                    return false;
                mPosition += 8;
                break;
            case 2:
                if (!Varint(value) || value > static_cast<uint64_t>(mEnd - mPosition))
                    return false;
                bytes = mPosition;
                byteLength = static_cast<std::size_t>(value);
                mPosition += byteLength;
                break;
            case 5:
                if (mEnd - mPosition < 4)
                    return false;
                mPosition += 4;
                break;
            default:
                return false;
            }
            if (!visit(field, wireType, value, bytes, byteLength)) {
                return false;
            }
        }
        return true;
    }

private:
    bool Varint(uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64 && mPosition < mEnd; shift += 7) {
            const uint8_t byte = *mPosition++;
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }

    const uint8_t* mPosition;
    const uint8_t* mEnd;
};

// Field numbers of the ONNX messages used here.
constexpr uint32_t kModelGraph = 7;
constexpr uint32_t kGraphInput = 11;
constexpr uint32_t kValueInfoName = 1;
constexpr uint32_t kValueInfoType = 2;
constexpr uint32_t kTypeTensor = 1;
constexpr uint32_t kTensorElementType = 1;
constexpr uint32_t kTensorShape = 2;
constexpr uint32_t kShapeDimension = 1;
constexpr uint32_t kDimensionValue = 1;

bool ReadTensorType(const uint8_t* data, std::size_t length, OnnxInputDescription& description) {
    bool hasShape = false;
    const bool ok =
        WireReader(data, length)
            .Walk([&](uint32_t field, uint32_t wire, uint64_t value, const uint8_t* bytes, std::size_t size) {
                if (field == kTensorElementType && wire == 0) {
                    description.elementType = static_cast<int>(value);
                } else if (field == kTensorShape && wire == 2) {
                    hasShape = true;
                    return WireReader(bytes, size)
                        .Walk([&](uint32_t dimField, uint32_t dimWire, uint64_t, const uint8_t* dim,
                                  std::size_t dimSize) {
                            if (dimField != kShapeDimension || dimWire != 2) {
                                return true;
                            }
                            int64_t extent = 0;
                            const bool dimOk =
                                WireReader(dim, dimSize)
                                    .Walk([&](uint32_t f, uint32_t w, uint64_t v, const uint8_t*, std::size_t) {
                                        if (f == kDimensionValue && w == 0) {
                                            extent = static_cast<int64_t>(v);
                                        }
                                        return true;
                                    });
                            description.dimensions.push_back(extent);
                            return dimOk;
                        });
                }
                return true;
            });
    return ok && hasShape;
}

}  // namespace

bool OnnxInputDescription::Read(const uint8_t* model, std::size_t length, const std::string& inputName,
                                OnnxInputDescription& description) {
    bool found = false;
    auto readValueInfo = [&](const uint8_t* data, std::size_t size) {
        std::string name;
        const uint8_t* type = nullptr;
        std::size_t typeLength = 0;
        if (!WireReader(data, size)
                 .Walk([&](uint32_t field, uint32_t wire, uint64_t, const uint8_t* bytes, std::size_t byteLength) {
                     if (wire == 2 && field == kValueInfoName) {
                         name.assign(reinterpret_cast<const char*>(bytes), byteLength);
                     } else if (wire == 2 && field == kValueInfoType) {
                         type = bytes;
                         typeLength = byteLength;
                     }
                     return true;
                 })) {
            return false;
        }
        if (name != inputName || type == nullptr) {
            return true;
        }
        return WireReader(type, typeLength)
            .Walk([&](uint32_t field, uint32_t wire, uint64_t, const uint8_t* bytes, std::size_t byteLength) {
                if (field == kTypeTensor && wire == 2) {
                    OnnxInputDescription read;
                    if (ReadTensorType(bytes, byteLength, read)) {
                        description = read;
                        found = true;
                    }
                }
                return true;
            });
    };
    const bool ok =
        WireReader(model, length)
            .Walk([&](uint32_t field, uint32_t wire, uint64_t, const uint8_t* graph, std::size_t graphLength) {
                if (field != kModelGraph || wire != 2) {
                    return true;
                }
                return WireReader(graph, graphLength)
                    .Walk([&](uint32_t graphField, uint32_t graphWire, uint64_t, const uint8_t* bytes,
                              std::size_t byteLength) {
                        if (graphField == kGraphInput && graphWire == 2) {
                            return readValueInfo(bytes, byteLength);
                        }
                        return true;
                    });
            });
    return ok && found;
}

}  // namespace Corvane

#pragma once

namespace Graphics {

// Offered every sampled pixel of an area that has one; a rejected pixel is left out.
class IPixelFilter {
public:
    virtual ~IPixelFilter() = default;
    virtual bool Reject(unsigned red, unsigned green, unsigned blue) = 0;
};

}  // namespace Graphics

#version 440
// One pass of the shadow blur: a 17-sample Gaussian of the source's alpha (offsets -8 to 8, weights
// exp(-i^2 / 2 sigma^2) normalised to 1), painted as colour x clamp(sum / thickness, 0, 1).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 pixelStep;
    float deviation;
    float thickness;
    vec4 color;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    float sigma = max(deviation, 0.001);
    float alpha = 0.0;
    float total = 0.0;
    for (int i = -8; i <= 8; ++i) {
        float offset = float(i);
        float w = exp(-(offset * offset) / (2.0 * sigma * sigma));
        alpha += w * texture(source, qt_TexCoord0 + pixelStep * offset).a;
        total += w;
    }
    float coverage = clamp(alpha / total / max(thickness, 0.001), 0.0, 1.0);
    fragColor = color * coverage * qt_Opacity;
}

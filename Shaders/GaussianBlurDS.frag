#version 440
// One pass of the shadow blur with the 17-sample kernel of radius 8 (sigma (8 + 1) / 3.3333),
// weights of offsets 0 to 8 normalised so that the kernel sums to 1, taken as the centre and
// bilinear pairs; painted as colour x clamp(alpha sum / thickness, 0, 1).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 pixelStep;   // one sample step: direction / padded texture size
    vec4 color;       // shadow colour (white for the first pass)
    float thickness;  // alpha sum that counts as fully covered (1 for the first pass)
};
layout(binding = 1) uniform sampler2D source;

const float kWeights[9] = float[9](
    0.14798354,
    0.13817422,
    0.11247805,
    0.07982442,
    0.04938908,
    0.02664117,
    0.01252861,
    0.00513664,
    0.00183605);

void main() {
    float alpha = kWeights[0] * texture(source, qt_TexCoord0).a;
    for (int pair = 0; pair < 4; ++pair) {
        int first = 2 * pair + 1;
        float w = kWeights[first] + kWeights[first + 1];
        float offset = (float(first) * kWeights[first] + float(first + 1) * kWeights[first + 1]) / w;
        alpha += w * (texture(source, qt_TexCoord0 + pixelStep * offset).a +
                      texture(source, qt_TexCoord0 - pixelStep * offset).a);
    }
    float coverage = clamp(alpha / max(thickness, 0.001), 0.0, 1.0);
    fragColor = color * coverage * qt_Opacity;
}

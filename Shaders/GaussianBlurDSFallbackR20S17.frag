#version 440
// One pass of the shadow blur with the built-in 17-sample kernel of radius 20 (sigma 6.30): the
// weights of offsets 0 to 8, normalised so that the whole kernel sums to 1.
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
    0.07692549,
    0.07596251,
    0.07314529,
    0.06868019,
    0.06288321,
    0.05614304,
    0.04887821,
    0.04149470,
    0.03435010);

void main() {
    float alpha = kWeights[0] * texture(source, qt_TexCoord0).a;
    for (int i = 1; i < 9; ++i) {
        vec2 offset = pixelStep * float(i);
        alpha += kWeights[i] * (texture(source, qt_TexCoord0 + offset).a +
                                texture(source, qt_TexCoord0 - offset).a);
    }
    float coverage = clamp(alpha / max(thickness, 0.001), 0.0, 1.0);
    fragColor = color * coverage * qt_Opacity;
}

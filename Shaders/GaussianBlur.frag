#version 440
// One pass (horizontal or vertical, by pixelStep) of the Gaussian blur of radius 50: 101 samples
// with sigma (50 + 1) / 3.3333, taken as the centre and 25 bilinear pairs on each side.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 pixelStep;
};
layout(binding = 1) uniform sampler2D source;

const float kSigma = 51.0 / 3.3333;

float weightAt(float offset) {
    return exp(-(offset * offset) / (2.0 * kSigma * kSigma));
}

void main() {
    vec4 sum = texture(source, qt_TexCoord0);
    float total = 1.0;
    for (int pair = 0; pair < 25; ++pair) {
        float first = float(2 * pair + 1);
        float w1 = weightAt(first);
        float w2 = weightAt(first + 1.0);
        float w = w1 + w2;
        float offset = (first * w1 + (first + 1.0) * w2) / w;
        sum += w * (texture(source, qt_TexCoord0 + pixelStep * offset) +
                    texture(source, qt_TexCoord0 - pixelStep * offset));
        total += 2.0 * w;
    }
    fragColor = sum / total * qt_Opacity;
}

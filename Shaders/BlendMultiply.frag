#version 440
// Multiplies the source by the foreground where the foreground is opaque. Colours are taken out of
// premultiplied form (alpha at least 1/256) before they are mixed and put back after.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
layout(binding = 1) uniform sampler2D source;
layout(binding = 2) uniform sampler2D foregroundSource;

void main() {
    vec4 base = texture(source, qt_TexCoord0);
    vec4 blend = texture(foregroundSource, qt_TexCoord0);
    vec3 baseColor = base.rgb / max(base.a, 1.0 / 256.0);
    vec3 blendColor = blend.rgb / max(blend.a, 1.0 / 256.0);
    float alpha = max(base.a, base.a * blend.a);
    vec3 color = mix(baseColor, baseColor * blendColor, blend.a);
    fragColor = vec4(color * alpha, alpha) * qt_Opacity;
}

#version 440
// The glow behind the main menu's cards: a diagonal gradient of the live colours (top left to
// bottom right, through the middle colour when threeColours is 1) whose alpha fades from 1 at
// the centre to 0 at a quarter of the smaller side. The quad drawn is the part of the glow item
// at quadOrigin, quadSize (the square around the centre where the glow is not transparent).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 itemSize;
    vec2 quadOrigin;
    vec2 quadSize;
    vec4 leftColor;
    vec4 middleColor;
    vec4 rightColor;
    float threeColours;
};

void main() {
    vec2 pixel = quadOrigin + qt_TexCoord0 * quadSize;
    float t = clamp(dot(pixel, itemSize) / max(dot(itemSize, itemSize), 1.0), 0.0, 1.0);
    vec4 colour;
    if (threeColours > 0.5) {
        colour = t < 0.5 ? mix(leftColor, middleColor, t * 2.0) : mix(middleColor, rightColor, t * 2.0 - 1.0);
    } else {
        colour = mix(leftColor, rightColor, t);
    }
    float fadeRadius = min(itemSize.x, itemSize.y) * 0.25;
    float fade = clamp(1.0 - distance(pixel, itemSize * 0.5) / max(fadeRadius, 1.0), 0.0, 1.0);
    float alpha = colour.a * fade * qt_Opacity;
    fragColor = vec4(colour.rgb * alpha, alpha);
}

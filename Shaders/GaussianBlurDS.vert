#version 440
// Vertex stage of the 17-sample shadow blur: hands the texture coordinate on.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 qt_TexCoord0;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 pixelStep;   // one sample step: direction / padded texture size
    vec4 color;       // shadow colour (white for the first pass)
    float thickness;  // alpha sum that counts as fully covered (1 for the first pass)
};

void main() {
    qt_TexCoord0 = qt_MultiTexCoord0;
    gl_Position = qt_Matrix * qt_Vertex;
}

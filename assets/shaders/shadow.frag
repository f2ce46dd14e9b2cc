#version 300 es
// Depth only: the colour output is masked off.
precision lowp float;

out vec4 fragColor;

void main() {
    fragColor = vec4(1.0);
}

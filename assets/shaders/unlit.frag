#version 300 es
// A colour, or a gradient from u_color (uv.y = 0) to u_color2 (uv.y = 1), times the vertex tint.
precision mediump float;

in vec4 v_color;
in vec2 v_uv;

uniform vec4 u_color;
uniform vec4 u_color2;

out vec4 fragColor;

void main() {
    fragColor = mix(u_color, u_color2, clamp(v_uv.y, 0.0, 1.0)) * v_color;
}

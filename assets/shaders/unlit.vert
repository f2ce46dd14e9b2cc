#version 300 es
// Flat colours, drawn instanced: the sky, the pits and rims of openings, overlays, unlit materials.
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in mat4 a_model;  // locations 4 to 7
layout(location = 8) in vec4 a_instanceColor;

uniform mat4 u_viewProjection;

out vec4 v_color;
out vec2 v_uv;

void main() {
    v_color = a_color * a_instanceColor;
    v_uv = a_uv;
    gl_Position = u_viewProjection * a_model * vec4(a_position, 1.0);
}

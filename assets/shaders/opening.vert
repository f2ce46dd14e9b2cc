#version 300 es
// The openings' pits and rims, drawn instanced like the unlit meshes, with their world positions.
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in mat4 a_model;  // locations 4 to 7
layout(location = 8) in vec4 a_instanceColor;

uniform mat4 u_viewProjection;

out vec3 v_worldPosition;
out vec2 v_uv;

void main() {
    vec4 world = a_model * vec4(a_position, 1.0);
    v_worldPosition = world.xyz;
    v_uv = a_uv;
    gl_Position = u_viewProjection * world;
}

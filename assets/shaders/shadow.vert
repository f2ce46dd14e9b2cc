#version 300 es
// Depth from the light, for the shadow map.
layout(location = 0) in vec3 a_position;
layout(location = 4) in mat4 a_model;  // locations 4 to 7

uniform mat4 u_viewProjection;  // the light's

void main() {
    gl_Position = u_viewProjection * a_model * vec4(a_position, 1.0);
}

#version 300 es
// Lit meshes, drawn instanced: one model matrix and one tint per instance.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in mat4 a_model;  // locations 4 to 7
layout(location = 8) in vec4 a_instanceColor;

uniform mat4 u_viewProjection;
uniform mat4 u_lightViewProjection;  // world to shadow-map texture space (0..1)
uniform float u_shadowNormalOffset;  // world units the shadow lookup moves along the normal

out vec3 v_worldPosition;
out vec3 v_normal;
out vec4 v_color;
out vec4 v_shadowPosition;

void main() {
    vec4 world = a_model * vec4(a_position, 1.0);
    // Inverse transpose keeps normals upright under non-uniform scale.
    vec3 normal = normalize(transpose(inverse(mat3(a_model))) * a_normal);
    v_worldPosition = world.xyz;
    v_normal = normal;
    v_color = a_color * a_instanceColor;
    v_shadowPosition = u_lightViewProjection * vec4(world.xyz + normal * u_shadowNormalOffset, 1.0);
    gl_Position = u_viewProjection * world;
}

#version 300 es
// An opening in the ground, in one of two parts:
// - the pit (u_part 0): each fragment is shaded by where the view ray through it crosses the
//   ground, so the opening reads as a well seen from above: a light lip at the edge, then light
//   falling off to the darkest middle, darker still the deeper the wall or floor seen there;
// - the rim (u_part 1), a ring on the ground around the edge (uv.y 0 at the edge, 1 outside): a
//   soft shadow that fades out.
precision highp float;

in vec3 v_worldPosition;
in vec2 v_uv;

uniform int u_part;
uniform vec3 u_center;          // the opening's centre on the ground
uniform float u_radius;         // world units
uniform vec4 u_viewRay;         // xyz: the camera's forward (w 0, orthographic) or position (w 1)
uniform vec4 u_edgeColor;       // the pit just inside the edge
uniform vec4 u_centerColor;     // the pit's middle
uniform float u_glowWidth;      // fraction of the radius over which the edge's light falls off
uniform float u_depthShade;     // fraction of the colour the deepest visible part loses
uniform vec4 u_rimColor;        // the shadow on the ground at the edge; fades out
uniform vec4 u_lipColor;        // the light lip just inside the edge
uniform float u_lipWidth;       // fraction of the radius the lip takes

out vec4 fragColor;

void main() {
    if (u_part == 1) {
        float t = clamp(v_uv.y, 0.0, 1.0);
        fragColor = vec4(u_rimColor.rgb, u_rimColor.a * (1.0 - t) * (1.0 - 0.5 * t));
        return;
    }
    vec3 ray = u_viewRay.w > 0.5 ? v_worldPosition - u_viewRay.xyz : u_viewRay.xyz;
    float below = u_center.y - v_worldPosition.y;  // how deep this wall or floor point lies
    vec3 crossing = v_worldPosition;
    if (abs(ray.y) > 1e-4) crossing -= ray * ((v_worldPosition.y - u_center.y) / ray.y);
    float r = clamp(length(crossing.xz - u_center.xz) / max(u_radius, 1e-4), 0.0, 1.0);
    float edge = smoothstep(1.0 - max(u_glowWidth, 1e-3), 1.0, r);
    vec3 color = mix(u_centerColor.rgb, u_edgeColor.rgb, edge * edge);
    color *= 1.0 - u_depthShade * clamp(below / max(u_radius * 2.0, 1e-4), 0.0, 1.0);
    float lip = smoothstep(1.0 - max(u_lipWidth, 1e-3), 1.0, r) * u_lipColor.a;
    color = mix(color, u_lipColor.rgb, lip);
    fragColor = vec4(color, 1.0);
}

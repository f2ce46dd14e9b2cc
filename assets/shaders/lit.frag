#version 300 es
// Flat colours under a sky/ground ambient and one directional light, with a soft shadow, a
// darkening towards the ground where things stand on it, and darkness below it (inside openings).
precision highp float;
precision highp sampler2DShadow;

in vec3 v_worldPosition;
in vec3 v_normal;
in vec4 v_color;
in vec4 v_shadowPosition;

uniform vec4 u_color;            // the material
uniform vec3 u_lightDirection;   // the way the light travels
uniform vec3 u_lightColor;       // colour times intensity
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform float u_groundHeight;
uniform vec2 u_contactShade;     // height over which surfaces darken towards the ground, strength
uniform float u_pitDepth;        // depth below the ground at which things are nearly black
uniform int u_shadows;           // 1: sample the shadow map
uniform float u_shadowStrength;  // fraction of the direct light a full shadow removes
uniform sampler2DShadow u_shadowMap;
uniform vec2 u_shadowTexel;      // one texel of the shadow map in texture units
uniform vec4 u_fadeRect;         // ground fade: centre x, centre z, inner half size x, z
uniform float u_fadeWidth;       // world units over which the ground fades out; 0: no fade
uniform vec4 u_groundPattern;    // the ground's tile size, tile contrast, vignette strength; 0: none
uniform vec4 u_viewport;         // the camera's viewport in pixels: x, y, width, height

out vec4 fragColor;

float ShadowVisibility() {
    vec3 p = v_shadowPosition.xyz / v_shadowPosition.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Five filtered taps: the comparison sampler blends each one, which softens the edge.
    float sum = texture(u_shadowMap, p);
    sum += texture(u_shadowMap, vec3(p.xy + vec2(1.5, 0.5) * u_shadowTexel, p.z));
    sum += texture(u_shadowMap, vec3(p.xy + vec2(-1.5, -0.5) * u_shadowTexel, p.z));
    sum += texture(u_shadowMap, vec3(p.xy + vec2(-0.5, 1.5) * u_shadowTexel, p.z));
    sum += texture(u_shadowMap, vec3(p.xy + vec2(0.5, -1.5) * u_shadowTexel, p.z));
    return sum / 5.0;
}

void main() {
    vec4 albedo = u_color * v_color;
    vec3 n = normalize(v_normal);
    vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
    float direct = max(dot(n, -u_lightDirection), 0.0);
    if (u_shadows == 1 && direct > 0.0) direct *= 1.0 - u_shadowStrength * (1.0 - ShadowVisibility());
    vec3 lit = albedo.rgb * (ambient + u_lightColor * direct);

    float height = v_worldPosition.y - u_groundHeight;
    float shade;
    if (height >= 0.0) {
        shade = mix(1.0 - u_contactShade.y, 1.0, smoothstep(0.0, max(u_contactShade.x, 1e-4), height));
    } else {
        shade = (1.0 - u_contactShade.y) * clamp(1.0 + height / max(u_pitDepth, 1e-4), 0.08, 1.0);
    }

    float alpha = albedo.a;
    if (u_fadeWidth > 0.0) {
        vec2 outside = max(abs(v_worldPosition.xz - u_fadeRect.xy) - u_fadeRect.zw, 0.0);
        alpha *= 1.0 - smoothstep(0.0, 1.0, length(outside) / u_fadeWidth);
    }
    if (u_groundPattern.x > 0.0 && u_groundPattern.y > 0.0) {
        // A soft checker, its edges smoothed over a pixel so distant tiles do not shimmer.
        vec2 cell = v_worldPosition.xz * (3.14159265 / u_groundPattern.x);
        float wave = sin(cell.x) * sin(cell.y);
        float checker = clamp(0.5 + wave / max(3.0 * fwidth(wave), 1e-4), 0.0, 1.0);
        shade *= 1.0 - u_groundPattern.y * checker;
    }
    if (u_groundPattern.z > 0.0) {
        vec2 p = (gl_FragCoord.xy - u_viewport.xy) / max(u_viewport.zw, vec2(1.0)) - 0.5;
        shade *= 1.0 - u_groundPattern.z * smoothstep(0.3, 0.75, length(p));
    }
    fragColor = vec4(lit * shade, alpha);
}

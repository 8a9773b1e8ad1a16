// The input picture and the per-pixel subject rules, shared by the composite and the point-cloud
// cell pass: both evaluate a pixel's subject with this one code. Assembled after the codes shared
// with C++, the noise prelude and the colour helpers, ahead of the pass's own body.

uniform sampler2D uIn;
uniform sampler2D uBg;
uniform sampler2D uGate;
uniform vec2 uMaskTexel;
uniform vec4 uGateMap;  // picture uv -> bordered gate texture: uv * xy + zw
uniform vec2 uMaxUV;
uniform vec2 uRes;
uniform int uDet;
uniform float uThr;
uniform float uLumThr;
uniform float uHue;
uniform float uHueR;
uniform float uCloudCell;

// The passes also build variants that fix the detect mode as a constant (DETECT defined ahead of
// this source): a software rasteriser runs both sides of every branch, uniform or not, so only
// code the compiler can see is dead is truly skipped. Without the definition the rules follow uDet.
#ifndef DETECT
#define DETECT uDet
#endif

const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);

vec4 src(vec2 uv)
{
    return texture(uIn, uv * uMaxUV);
}

vec3 straight(vec4 c)
{
    return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
}

float lumOf(vec4 c)
{
    return dot(straight(c), kLuma);
}

float edgeAt(vec2 uv)
{
    vec2 px = 1.5 / uRes;
    float a = lumOf(src(uv + vec2(px.x, 0.0)));
    float b = lumOf(src(uv - vec2(px.x, 0.0)));
    float c = lumOf(src(uv + vec2(0.0, px.y)));
    float d = lumOf(src(uv - vec2(0.0, px.y)));
    return clamp(length(vec2(a - b, c - d)) * 4.0, 0.0, 1.0);
}

// The analysis-grid mask is coarse; it arrives softened by a small cross blur (done once per
// cell on the CPU) so its cell edges do not show.
float gateAt(vec2 uv)
{
    return texture(uGate, uv * uGateMap.xy + uGateMap.zw).r;
}

float premulLum(vec4 c)
{
    return lumOf(c) * c.a;
}

// Soft per-pixel subject mask for the detect mode in force.
float subject(vec2 uv, vec4 c)
{
    float L = premulLum(c);
    float gate = smoothstep(0.03, 0.35, gateAt(uv));
    float m;
    if (DETECT == DETECT_MOTION) {
        vec2 r = uMaskTexel * 0.4;
        float Lb = 0.4 * L + 0.15 * (premulLum(src(uv + vec2(r.x, 0.0))) + premulLum(src(uv - vec2(r.x, 0.0)))
                                   + premulLum(src(uv + vec2(0.0, r.y))) + premulLum(src(uv - vec2(0.0, r.y))));
        float b = texture(uBg, uv).r;
        float t = MOTION_LEVEL(uThr);
        m = smoothstep(0.6 * t, 1.2 * t, MOTION_GAIN * abs(Lb - b)) * gate;
    } else if (DETECT == DETECT_BRIGHT) {
        m = smoothstep(uLumThr - 0.06, uLumThr + 0.06, L) * max(gate, 0.3);
    } else if (DETECT == DETECT_DARK) {
        m = c.a > OPAQUE_ALPHA ? 1.0 - smoothstep(DARK_LEVEL(uThr) - 0.06, DARK_LEVEL(uThr) + 0.06, lumOf(c)) : 0.0;
    } else if (DETECT == DETECT_ALPHA) {
        m = smoothstep(ALPHA_LEVEL(uThr) - 0.04, ALPHA_LEVEL(uThr) + 0.04, c.a);
    } else if (DETECT == DETECT_COLOR) {
        m = hueMatch(rgb2hsv(clamp(straight(c), 0.0, 1.0)), uHue, uHueR);
    } else if (DETECT == DETECT_EDGES) {
        m = smoothstep(0.1, 0.4, edgeAt(uv)) * max(gate, 0.25);
    } else {
        m = gate;
    }
    return clamp(m, 0.0, 1.0);
}

// The point-cloud look has one candidate dot per square cell of uCloudCell pixels (top-left
// origin), centred somewhere in the middle 60 % of its cell. Its subject and edge strength depend
// on the cell alone, so a pre-pass evaluates them once per cell.
vec2 cloudDotCentre(vec2 cell, vec2 h)
{
    return (cell + 0.2 + 0.6 * h) * uCloudCell;
}

// (subject, edge strength) at the dot centre of a cell.
vec2 cloudCellValues(vec2 cell)
{
    vec2 ctr = cloudDotCentre(cell, hash22(cell));
    vec2 uvC = vec2(ctr.x / uRes.x, 1.0 - ctr.y / uRes.y);
    return vec2(subject(uvC, src(uvC)), edgeAt(uvC));
}

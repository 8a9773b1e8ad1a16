// Composite fragment body ("sentrylume-bg"): redraws the input picture in the selected look over
// the chosen background. Assembled after the codes shared with C++ (LOOK_*, BACK_*, DETECT_*
// and the detection levels), the noise prelude and the colour helpers. The input is premultiplied; the output is
// premultiplied too.

in vec2 vUV;
in vec2 vPix;
out vec4 fragColor;

uniform sampler2D uIn;
uniform sampler2D uBg;
uniform sampler2D uGate;
uniform sampler2D uInk;
uniform int uHasInk;
uniform vec2 uMaskTexel;
uniform vec4 uGateMap;  // picture uv -> bordered gate texture: uv * xy + zw
uniform vec2 uMaxUV;
uniform vec2 uRes;
uniform int uLook;
uniform int uBack;
uniform int uDet;
uniform float uThr;
uniform float uLumThr;
uniform float uHue;
uniform float uHueR;
uniform float uAmount;
uniform float uTime;
uniform float uCloud;
uniform float uScale;
uniform float uFlash;
uniform vec3 uMain;

// The composite pass also builds variants of this body that fix the look and the detect mode as
// constants (it defines LOOK and DETECT ahead of the body): a software rasteriser runs both sides
// of every branch, uniform or not, so only code the compiler can see is dead is truly skipped.
// Without those definitions the program follows the uniforms.
#ifndef LOOK
#define LOOK uLook
#endif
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

vec3 thermal(float h)
{
    const vec3 stops[7] = vec3[7](vec3(0.0, 0.0, 0.02), vec3(0.12, 0.0, 0.42), vec3(0.55, 0.0, 0.58),
                                  vec3(0.92, 0.12, 0.12), vec3(1.0, 0.5, 0.0), vec3(1.0, 0.88, 0.15),
                                  vec3(1.0, 1.0, 0.92));
    h = clamp(h, 0.0, 1.0) * 6.0;
    int k = int(min(floor(h), 5.0));
    return mix(stops[k], stops[k + 1], h - float(k));
}

// Dot intensity of the point-cloud look at a top-left pixel position: one candidate dot per cell,
// shown with a probability that follows the subject and the edges.
float cloud(vec2 pix)
{
    float cs = max(3.0, 5.0 * uScale);
    vec2 cell = floor(pix / cs);
    vec2 h = hash22(cell);
    vec2 ctr = (cell + 0.2 + 0.6 * h) * cs;
    vec2 uvC = vec2(ctr.x / uRes.x, 1.0 - ctr.y / uRes.y);
    float m = subject(uvC, src(uvC));
    float e = edgeAt(uvC);
    float p = max(0.85 * m, 0.55 * e) * uCloud;
    float tw = hash12(cell + floor(6.0 * uTime + 7.0 * h.x) * 0.37);
    if (hash12(cell * 1.37 + 3.1) > p)
        return 0.0;
    float r = (0.6 + 0.6 * h.y) * max(uScale, 0.5);
    float d = distance(pix, ctr);
    return smoothstep(r + 0.8, r - 0.4, d) * (0.55 + 0.45 * tw) * (0.5 + 0.5 * max(m, e));
}

void main()
{
    vec4 c = src(vUV);
    vec3 rgb = straight(c);
    float L = dot(rgb, kLuma);
    float m = subject(vUV, c);
    vec3 col = rgb;

    vec2 q = vUV - 0.5;
    float vig = 1.0 - smoothstep(0.35, 0.95, 0.85 * length(vec2(q.x * uRes.x / uRes.y, q.y)));

    if (LOOK == LOOK_TRACKING_FOG) {
        float g = pow(L, 0.95);
        float fog = mix(g, 1.0, 0.6);
        col = vec3(mix(fog, 0.95 * g, 0.85 * m));
    } else if (LOOK == LOOK_NIGHT_VISION) {
        float g = 1.1 * pow(L, 1.15) + 0.18 * m;
        g += (hash12(floor(vPix) + fract(13.0 * uTime) * 91.0) - 0.5) * 0.12;
        g *= 0.88 + 0.12 * step(0.5, fract(vPix.y / max(2.0, 3.0 * uScale)));
        col = vec3(0.1, 1.0, 0.3) * g * (0.35 + 0.65 * vig) + vec3(0.02, 0.06, 0.02);
        col += vec3(0.3, 1.0, 0.4) * uFlash * 0.25;
    } else if (LOOK == LOOK_THERMAL) {
        float h = mix(0.45 * L, 0.62 + 0.38 * L, m);
        h += (vnoise(vPix * 0.015 / max(uScale, 0.5) + 0.3 * uTime) - 0.5) * 0.05;
        col = thermal(h + 0.15 * uFlash);
    } else if (LOOK == LOOK_POINT_CLOUD) {
        col = uMain * cloud(vPix) * 1.2 + uMain * m * 0.04;
    } else if (LOOK == LOOK_INK_TRAILS) {
        float ink = uHasInk != 0 ? texture(uInk, vUV).r : 0.0;
        vec3 paper = vec3(0.955, 0.952, 0.94) * (0.975 + 0.025 * vnoise(0.35 * vPix));
        float k = max(smoothstep(0.12, 0.8, ink), smoothstep(0.3, 0.7, m));
        col = mix(paper, vec3(0.03), k);
    } else if (LOOK == LOOK_CYBER_HUD) {
        vec3 base = rgb * vec3(0.25, 0.5, 0.65) * 0.75;
        base += uMain * edgeAt(vUV) * 0.55;
        base = mix(base, base + 0.22 * uMain, 0.6 * m);
        base *= 0.6 + 0.4 * vig;
        col = base + uMain * uFlash * 0.12;
    }

    vec4 look = LOOK == LOOK_ORIGINAL ? vec4(rgb, c.a) : vec4(clamp(col, 0.0, 1.0), 1.0);
    vec4 orig = vec4(rgb, c.a);

    vec4 res;
    if (uBack == BACK_LOOK) {
        res = mix(orig, look, uAmount);
    } else if (uBack == BACK_LOOK_KEEP_ALPHA) {
        res = mix(orig, look, uAmount);
        res.a = c.a;
    } else if (uBack == BACK_ORIGINAL) {
        res = orig;
    } else if (uBack == BACK_BLACK) {
        res = vec4(0.0, 0.0, 0.0, 1.0);
    } else if (uBack == BACK_WHITE) {
        res = vec4(1.0);
    } else {  // BACK_TRANSPARENT
        res = vec4(0.0);
    }
    fragColor = vec4(res.rgb * res.a, res.a);
}

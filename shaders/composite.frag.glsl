// Composite fragment body ("sentrylume-bg"): redraws the input picture in the selected look over
// the chosen background. Assembled after the codes shared with C++ (LOOK_*, BACK_*, DETECT_*
// and the detection levels), the noise prelude, the colour helpers and the subject rules. The
// input is premultiplied; the output is premultiplied too.

in vec2 vUV;
in vec2 vPix;
out vec4 fragColor;

uniform sampler2D uInk;
uniform sampler2D uCells;
uniform int uHasInk;
uniform int uLook;
uniform int uBack;
uniform float uAmount;
uniform float uTime;
uniform float uCloud;
uniform float uScale;
uniform float uFlash;
uniform vec3 uMain;

// The composite pass also builds variants of this body that fix the look (and the detect mode, see
// the subject rules) as constants. Without the definition the program follows uLook.
#ifndef LOOK
#define LOOK uLook
#endif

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
// shown with a probability that follows the subject and the edges. The cell's subject and edge
// strength come from the cell pass (uCells, one texel per cell); a program built with
// CLOUD_PER_PIXEL defined evaluates them here instead, for tests to compare the two.
float cloud(vec2 pix)
{
    vec2 cell = floor(pix / uCloudCell);
    vec2 h = hash22(cell);
    vec2 ctr = cloudDotCentre(cell, h);
#ifdef CLOUD_PER_PIXEL
    vec2 me = cloudCellValues(cell);
#else
    vec2 me = texelFetch(uCells, ivec2(cell), 0).rg;
#endif
    float m = me.x;
    float e = me.y;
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

// Analytic coverage per primitive type (the PRIM_ codes come from Draw2D); output is
// premultiplied for "over" blending.
in vec2 vPix;
flat in vec4 fA;
flat in vec4 fP;
flat in vec4 fC;
flat in vec4 fB;

uniform float uOpacity;

out vec4 oColor;

const float kTau = 6.2831853;

float strokeCoverage(float d, float w, float soft) {
    return clamp((w * 0.5 - d) / soft + 0.5, 0.0, 1.0);
}

void main() {
    int type = int(fA.x + 0.5);
    float w = fA.y;
    float soft = max(fA.z, SOFT_FLOOR);
    vec2 P = vPix;
    vec2 a = fP.xy;
    vec2 b = fP.zw;
    float coverage;
    if (type == PRIM_LINE) {
        vec2 ab = b - a;
        float l2 = dot(ab, ab);
        float h = l2 > 1e-8 ? clamp(dot(P - a, ab) / l2, 0.0, 1.0) : 0.0;
        float d = length(P - a - ab * h);
        coverage = strokeCoverage(d, w, soft);
        float dash = fA.w;
        if (dash > 0.0) {
            float s = h * sqrt(l2) + fB.y;
            float ph = fract(s / dash);
            float dw = 0.5 / max(dash, 1.0);
            // Lit for the first 55 % of each period, with half-pixel ramps at both ends.
            coverage *= smoothstep(0.0, dw, ph) * (1.0 - smoothstep(0.55 - dw, 0.55, ph));
        }
    } else if (type == PRIM_ARC) {
        vec2 q = P - a;
        float radius = fB.x;
        coverage = strokeCoverage(abs(length(q) - radius), w, soft);
        // Turns from straight up, clockwise on screen (y grows downwards), 0 at the start angle.
        float ang = fract(atan(q.x, -q.y) / kTau - fB.z / kTau + 2.0);
        float sw = clamp(fB.w / kTau, 0.0, 1.0);
        float edge = 1.5 / max(kTau * radius, 1.0);
        coverage *= 1.0 - smoothstep(sw - edge, sw, ang);
    } else if (type == PRIM_DISC) {
        coverage = clamp((fB.x - length(P - a)) / soft + 0.5, 0.0, 1.0);
    } else if (type == PRIM_GLOW) {
        float d = length(P - a) / max(fB.x, 0.5);
        coverage = exp(-1.6 * d * d);
    } else {  // PRIM_RECT and unknown codes
        vec2 centre = (a + b) * 0.5;
        vec2 hs = abs(b - a) * 0.5;
        vec2 q = abs(P - centre) - hs;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
        coverage = clamp(0.5 - d / soft, 0.0, 1.0);
    }
    float alpha = fC.a * coverage * uOpacity;
    if (alpha <= 0.0) discard;
    oColor = vec4(fC.rgb * alpha, alpha);
}

// One screen-aligned quad per Draw2D instance, only as large as the primitive plus its
// anti-aliasing margin. The four attributes are the 16 floats of Draw2DInstance.
layout(location = 0) in vec4 aA;  // type, width, soft, dash
layout(location = 1) in vec4 aP;  // x0, y0, x1, y1
layout(location = 2) in vec4 aC;  // straight-alpha colour
layout(location = 3) in vec4 aB;  // radius, dashPhase, e1, e2

uniform vec2 uRes;

out vec2 vPix;
flat out vec4 fA;
flat out vec4 fP;
flat out vec4 fC;
flat out vec4 fB;

const vec2 kCorner[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));
const float kTau = 6.2831853;

// A unit vector at an angle in radians from straight up, clockwise on screen (y grows down), as
// the fragment stage measures arcs.
vec2 heading(float angle)
{
    return vec2(sin(angle), -cos(angle));
}

// Box around the band of an arc: its end points on both edges of the band, and the outer edge's
// extremes at the four headings the sweep passes (only there does a coordinate peak). A quarter
// arc's box is a quarter of its circle's.
void arcBox(float radius, float start, float sweep, float e, out vec2 lo, out vec2 hi)
{
    float outer = radius + e;
    float inner = max(radius - e, 0.0);
    vec2 u0 = heading(start);
    vec2 u1 = heading(start + sweep);
    lo = min(min(u0 * outer, u0 * inner), min(u1 * outer, u1 * inner));
    hi = max(max(u0 * outer, u0 * inner), max(u1 * outer, u1 * inner));
    float turns = clamp(sweep / kTau, 0.0, 1.0);
    for (int k = 0; k < 4; ++k) {
        float cardinal = 0.25 * kTau * float(k);
        // Generous at the ends: a heading just past one only grows the box.
        if (fract((cardinal - start) / kTau + 2.0) <= turns + 0.01 || turns >= 0.99) {
            lo = min(lo, heading(cardinal) * outer);
            hi = max(hi, heading(cardinal) * outer);
        }
    }
    // A pixel right at a straight end of the band is lit (the sweep starts hard); a pixel of
    // room keeps the rasteriser's rounding off it.
    lo -= 1.0;
    hi += 1.0;
}

void main() {
    vec2 c = kCorner[gl_VertexID % 6];
    int type = int(aA.x + 0.5);
    // Coverage ends half the edge softness past half the stroke width; the quad reaches a
    // quarter pixel further, so it holds every pixel centre with any coverage and little else.
    // Unlit fragments of the quad cost as much as lit ones on a software rasteriser.
    float e = aA.y * 0.5 + 0.5 * max(aA.z, SOFT_FLOOR) + 0.25;
    vec2 a = aP.xy;
    vec2 b = aP.zw;
    vec2 p;
    if (type == PRIM_LINE) {
        vec2 d = b - a;
        float l = length(d);
        // A zero-length line is a dot: any direction encloses it.
        vec2 t = l > 1e-5 ? d / l : vec2(1.0, 0.0);
        vec2 n = vec2(-t.y, t.x);
        p = a + t * mix(-e, l + e, c.x) + n * mix(-e, e, c.y);
    } else if (type == PRIM_ARC) {
        vec2 lo, hi;
        arcBox(aB.x, aB.z, aB.w, e, lo, hi);
        p = a + mix(lo, hi, c);
    } else if (type == PRIM_DISC) {
        p = a + (2.0 * c - 1.0) * (aB.x + e);
    } else if (type == PRIM_GLOW) {
        // The Gaussian never reaches zero; its tail is cut three radii (plus the raw softness and
        // a pixel and a half) out.
        p = a + (2.0 * c - 1.0) * (3.0 * aB.x + aA.y * 0.5 + aA.z + 1.5);
    } else {  // PRIM_RECT and unknown codes
        // Corners may come in either order.
        p = mix(min(a, b) - e, max(a, b) + e, c);
    }
    vPix = p;
    fA = aA;
    fP = aP;
    fC = aC;
    fB = aB;
    gl_Position = vec4(p.x / uRes.x * 2.0 - 1.0, 1.0 - p.y / uRes.y * 2.0, 0.0, 1.0);
}

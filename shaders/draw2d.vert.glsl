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

void main() {
    vec2 c = kCorner[gl_VertexID % 6];
    int type = int(aA.x + 0.5);
    // The raw softness, before the fragment stage's floor, sizes the margin.
    float e = aA.y * 0.5 + aA.z + 1.5;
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
    } else if (type == PRIM_DISC || type == PRIM_GLOW || type == PRIM_ARC) {
        float r = aB.x + e;
        if (type == PRIM_GLOW) r += 2.0 * aB.x;  // the Gaussian tail reaches past the radius
        p = a + (2.0 * c - 1.0) * r;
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

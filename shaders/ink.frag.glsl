// Ink feedback fragment body ("sentrylume-ink"): carries last frame's ink density forward
// (advected, slightly blurred along x, faded) and lays fresh ink where the subject is.
// Assembled after the codes shared with C++, the noise prelude and the colour helpers. Output:
// density in red.

in vec2 vUV;
in vec2 vPix;
out vec4 fragColor;

uniform sampler2D uIn;
uniform sampler2D uPrev;
uniform sampler2D uBg;
uniform sampler2D uMask;
uniform vec2 uRes;
uniform vec2 uMaxUV;
uniform vec2 uTexel;
uniform float uTime;
uniform float uDecay;
uniform float uSmear;
uniform int uDet;
uniform float uThr;

float prevAt(vec2 uv)
{
    return texture(uPrev, uv).r;
}

void main()
{
    vec4 c = texture(uIn, vUV * uMaxUV);
    float gate = smoothstep(0.05, 0.4, texture(uMask, vUV).r);

    float m;
    if (uDet == DETECT_MOTION) {
        float lum = c.a > 1e-4 ? dot(c.rgb / c.a, vec3(0.2126, 0.7152, 0.0722)) * c.a : 0.0;
        float b = texture(uBg, vUV).r;
        float t = MOTION_LEVEL(uThr);
        m = smoothstep(0.6 * t, 1.2 * t, MOTION_GAIN * abs(lum - b)) * gate;
    } else if (uDet == DETECT_ALPHA) {
        m = smoothstep(0.1, 0.6, c.a);
    } else {
        m = gate;
    }

    // The flow must be a wobble around zero, or it adds a drift of its own. Value noise averages
    // 0.5 (a uniform hash, interpolated), so the three octaves of fbm, weighted 0.5, 0.25 and
    // 0.125, average 0.5 * 0.875 = 0.4375, not 0.5.
    const float flowMean = 0.5 * (0.5 + 0.25 + 0.125);
    vec2 flow = vec2(fbm(3.0 * vUV + vec2(0.04 * uTime, 0.0), 3),
                     fbm(3.0 * vUV + vec2(5.2, 0.04 * uTime), 3)) - flowMean;
    // The constant 0.8 texel push makes ink drift steadily to the right, with the flow's wobble.
    vec2 off = vec2(5.0 * flow.x + 0.8, 1.5 * flow.y) * uTexel * uSmear;
    vec2 at = vUV - off;
    float p = 0.7 * prevAt(at)
            + 0.12 * (prevAt(at + vec2(uTexel.x, 0.0)) + prevAt(at - vec2(uTexel.x, 0.0)))
            + 0.03 * (prevAt(at + vec2(0.0, uTexel.y)) + prevAt(at - vec2(0.0, uTexel.y)));

    // High vertical frequency: thin horizontal dry-brush fibres that slide along x.
    float streak = smoothstep(0.25, 0.75, fbm(vec2(7.0 * vUV.x, 140.0 * vUV.y) + vec2(0.3 * uTime, 0.0), 3));
    float ink = max(p * uDecay, m * (0.35 + 0.65 * streak));
    fragColor = vec4(ink, 0.0, 0.0, 1.0);
}

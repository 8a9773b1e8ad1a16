// Ink feedback fragment body ("sentrylume-ink"): carries last frame's ink density forward
// (advected, slightly blurred along x, faded) and lays fresh ink where the subject is. The flow
// and the dry-brush fibres are read from the noise grid the noise pass drew just before.
// Assembled after the codes shared with C++, the noise prelude and the colour helpers. Output:
// density in red.

in vec2 vUV;
in vec2 vPix;
out vec4 fragColor;

uniform sampler2D uIn;
uniform sampler2D uPrev;
uniform sampler2D uBg;
uniform sampler2D uMask;
uniform sampler2D uNoise;
uniform vec2 uRes;
uniform vec2 uMaxUV;
uniform vec2 uTexel;
uniform float uDecay;
uniform float uSmear;
uniform int uDet;
uniform float uThr;
uniform float uNoiseColumns;

// A variant has the detect mode compiled in (#define DETECT ahead of the body): a software
// rasteriser runs both sides of every branch, uniform or not, so the general program pays for the
// motion rule's input and background reads whatever the mode.
#ifndef DETECT
#define DETECT uDet
#endif

float prevAt(vec2 uv)
{
    return texture(uPrev, uv).r;
}

void main()
{
    vec4 c = texture(uIn, vUV * uMaxUV);
    float gate = smoothstep(0.05, 0.4, texture(uMask, vUV).r);

    float m;
    if (DETECT == DETECT_MOTION) {
        float lum = c.a > 1e-4 ? dot(c.rgb / c.a, vec3(0.2126, 0.7152, 0.0722)) * c.a : 0.0;
        float b = texture(uBg, vUV).r;
        float t = MOTION_LEVEL(uThr);
        m = smoothstep(0.6 * t, 1.2 * t, MOTION_GAIN * abs(lum - b)) * gate;
    } else if (DETECT == DETECT_ALPHA) {
        m = smoothstep(0.1, 0.6, c.a);
    } else {
        m = gate;
    }

    // The flow must be a wobble around zero, or it adds a drift of its own. Value noise averages
    // 0.5 (a uniform hash, interpolated), so the three octaves of fbm, weighted 0.5, 0.25 and
    // 0.125, average 0.5 * 0.875 = 0.4375, not 0.5.
    const float flowMean = 0.5 * (0.5 + 0.25 + 0.125);
    // The fbm fields come from the noise pass (ink_noise.frag.glsl): its nodes span the image
    // edge to edge, so x maps onto the span between the first and the last node's centre.
    vec3 noise = texture(uNoise, vec2((vUV.x * (uNoiseColumns - 1.0) + 0.5) / uNoiseColumns, vUV.y)).rgb;
    vec2 flow = noise.rg - flowMean;
    // The constant 0.8 texel push makes ink drift steadily to the right, with the flow's wobble.
    vec2 off = vec2(5.0 * flow.x + 0.8, 1.5 * flow.y) * uTexel * uSmear;
    vec2 at = vUV - off;
    float p = 0.7 * prevAt(at)
            + 0.12 * (prevAt(at + vec2(uTexel.x, 0.0)) + prevAt(at - vec2(uTexel.x, 0.0)))
            + 0.03 * (prevAt(at + vec2(0.0, uTexel.y)) + prevAt(at - vec2(0.0, uTexel.y)));

    // High vertical frequency: thin horizontal dry-brush fibres that slide along x.
    float streak = smoothstep(0.25, 0.75, noise.b);
    float ink = max(p * uDecay, m * (0.35 + 0.65 * streak));
    fragColor = vec4(ink, 0.0, 0.0, 1.0);
}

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

// Last frame's ink at `at`, blurred: 0.7 of a filtered read there, 0.12 of one a texel to either
// side and 0.03 of one a texel above and below. The five reads share their sub-texel position, so
// together they touch only the 4 x 4 texels around `at`: four gathers read them, and the filtering
// is done here with the same weights. On a software rasteriser that is cheaper than five filtered
// reads, which fetch twenty texels.
float blurredPrev(vec2 at)
{
    vec2 tc = at * uRes - 0.5;
    vec2 cell = floor(tc);
    vec2 f = tc - cell;
    // A gather at a texel corner reads the 2 x 2 texels around it: (lower left, lower right, upper
    // left, upper right) = (w, z, x, y). Columns i-1..i+2 and rows j-1..j+2 of the 4 x 4 block,
    // where (i, j) is the lower-left texel of the read at `at`.
    vec4 lowLeft = textureGather(uPrev, cell * uTexel);
    vec4 lowRight = textureGather(uPrev, (cell + vec2(2.0, 0.0)) * uTexel);
    vec4 highLeft = textureGather(uPrev, (cell + vec2(0.0, 2.0)) * uTexel);
    vec4 highRight = textureGather(uPrev, (cell + vec2(2.0, 2.0)) * uTexel);
    vec4 rowBelow = vec4(lowLeft.w, lowLeft.z, lowRight.w, lowRight.z);  // row j-1
    vec4 row0 = vec4(lowLeft.x, lowLeft.y, lowRight.x, lowRight.y);      // row j
    vec4 row1 = vec4(highLeft.w, highLeft.z, highRight.w, highRight.z);  // row j+1
    vec4 rowAbove = vec4(highLeft.x, highLeft.y, highRight.x, highRight.y);  // row j+2
    vec4 across = mix(row0, row1, f.y);
    float centre = mix(across.y, across.z, f.x);
    float left = mix(across.x, across.y, f.x);
    float right = mix(across.z, across.w, f.x);
    float below = mix(mix(rowBelow.y, rowBelow.z, f.x), mix(row0.y, row0.z, f.x), f.y);
    float above = mix(mix(row1.y, row1.z, f.x), mix(rowAbove.y, rowAbove.z, f.x), f.y);
    return 0.7 * centre + 0.12 * (left + right) + 0.03 * (below + above);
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
    float p = blurredPrev(at);

    // High vertical frequency: thin horizontal dry-brush fibres that slide along x.
    float streak = smoothstep(0.25, 0.75, noise.b);
    float ink = max(p * uDecay, m * (0.35 + 0.65 * streak));
    fragColor = vec4(ink, 0.0, 0.0, 1.0);
}

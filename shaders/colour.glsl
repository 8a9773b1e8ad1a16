// Colour helpers of the analysis pass and the composite: the analysis pass's colour score (which
// the CPU "Color" rule compares with its level) and the composite's per-pixel "Color" subject are
// one hue match.

vec3 rgb2hsv(vec3 c)
{
    const vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

// 1 on the hue (0..1, wrapping), 0 from 1.2 ranges off it, faded out for greys and darks.
float hueMatch(vec3 hsv, float hue, float range)
{
    float dh = abs(fract(hsv.x - hue + 0.5) - 0.5);
    return (1.0 - smoothstep(0.6 * range, 1.2 * range, dh)) * smoothstep(0.18, 0.4, hsv.y) * smoothstep(0.12, 0.3, hsv.z);
}

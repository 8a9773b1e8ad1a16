// Analysis body ("vision_ana"): reduces the input to one cell per fragment of the analysis grid
// from a regular 4 x 4 sub-grid of samples.
// Output per cell: (mean premultiplied luminance, mean alpha, 0, mean colour score).

in vec2 vUV;
out vec4 oColor;

uniform sampler2D uIn;
uniform vec2 uMaxUV;
uniform vec2 uGrid;
uniform int uColorMode;
uniform float uHue;
uniform float uHueRange;

vec3 rgb2hsv(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

void main() {
    vec2 cell = floor(vUV * uGrid);
    float L = 0.0;
    float A = 0.0;
    float C = 0.0;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            vec2 uv = (cell + (vec2(float(i), float(j)) + 0.5) / 4.0) / uGrid * uMaxUV;
            vec4 c = texture(uIn, uv);
            vec3 rgb = c.a > 1.0e-4 ? c.rgb / c.a : vec3(0.0);
            L += dot(rgb, vec3(0.2126, 0.7152, 0.0722)) * c.a;
            A += c.a;
            vec3 hsv = rgb2hsv(clamp(rgb, 0.0, 1.0));
            float m;
            if (uColorMode == 1) {
                float dh = abs(fract(hsv.x - uHue + 0.5) - 0.5);
                m = (1.0 - smoothstep(uHueRange * 0.6, uHueRange * 1.2, dh)) * smoothstep(0.18, 0.4, hsv.y) *
                    smoothstep(0.12, 0.3, hsv.z);
            } else {
                m = hsv.y * hsv.z;
            }
            C += m * c.a;
        }
    }
    oColor = vec4(L / 16.0, A / 16.0, 0.0, C / 16.0);
}

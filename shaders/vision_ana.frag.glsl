// Analysis body ("vision_ana"), assembled after the colour helpers: reduces the input to one
// cell per fragment of the analysis grid from a regular 4 x 4 sub-grid of samples.
// Output per cell: (mean premultiplied luminance, mean alpha, 0, mean colour score).

in vec2 vUV;
out vec4 oColor;

uniform sampler2D uIn;
uniform vec2 uMaxUV;
uniform vec2 uGrid;
uniform int uColorMode;
uniform float uHue;
uniform float uHueRange;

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
            float m = uColorMode == 1 ? hueMatch(hsv, uHue, uHueRange) : hsv.y * hsv.z;
            C += m * c.a;
        }
    }
    oColor = vec4(L / 16.0, A / 16.0, 0.0, C / 16.0);
}

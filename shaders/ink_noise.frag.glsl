// Ink noise body ("sentrylume-ink-noise"): the ink pass's three fbm fields (the flow's two
// components and the dry-brush fibres), evaluated once per node of a grid that is coarse along x
// and has one row per ink row. The ink pass reads them back with linear filtering along x.
//
// The fields vary slowly along x (the fibres' finest octave has about 27 cells across the image),
// so 241 nodes across interpolate them to within about 1e-3 of the fbm: at most about half an
// 8-bit step of fresh ink after the fibres' smoothstep, a twentieth on average. Along y the fibres
// change every row, and the rows match the ink rows exactly. Column j is the node at
// x = j / (columns - 1): the first and the last node sit on the image edges, so the ink pass never
// samples beyond them (a clamped edge would hold the field flat over half a cell). Output: (flow x
// fbm, flow y fbm, fibre fbm, 1).

in vec2 vUV;
in vec2 vPix;
out vec4 fragColor;

uniform float uTime;
uniform float uColumns;

void main()
{
    vec2 uv = vec2((gl_FragCoord.x - 0.5) / (uColumns - 1.0), vUV.y);
    fragColor = vec4(fbm(3.0 * uv + vec2(0.04 * uTime, 0.0), 3),
                     fbm(3.0 * uv + vec2(5.2, 0.04 * uTime), 3),
                     fbm(vec2(7.0 * uv.x, 140.0 * uv.y) + vec2(0.3 * uTime, 0.0), 3),
                     1.0);
}

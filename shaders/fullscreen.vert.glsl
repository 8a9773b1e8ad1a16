// Shared vertex stage of every full-screen pass: one attribute-less triangle that covers the clip
// square, its corners taken from the vertex index (draw 3 vertices with an empty vertex array).
// vUV keeps GL's bottom-left origin; vPix is in pixels with the origin at the top-left, y down,
// the frame the HUD and the vision boxes use.

uniform vec2 uRes;

out vec2 vUV;
out vec2 vPix;

void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUV = p * 0.5 + 0.5;
    vPix = vec2(vUV.x, 1.0 - vUV.y) * uRes;
    gl_Position = vec4(p, 0.0, 1.0);
}

// Text: one instance per glyph quad, two triangles each. The quad is enlarged by uExpand pixels
// on its left, top, right and bottom so shadows and extrusions reach past the cell; the atlas
// coordinate follows the enlargement and fragments outside the cell read as "far outside" in the
// fragment stage.

layout(location = 0) in vec4 aRect;      // x0, y0, x1, y1 in pixels, y down
layout(location = 1) in vec4 aUVRect;    // u0, v0, u1, v1
layout(location = 2) in float aBaseline;

uniform vec2 uRes;
uniform vec4 uExpand;  // left, top, right, bottom

out vec2 vTC;
out vec2 vPix;
out float vBaseline;
flat out vec4 fUVRect;
flat out vec2 fUVPx;

void main() {
    int i = gl_VertexID;
    vec2 c = vec2((i == 1 || i == 2 || i == 4) ? 1.0 : 0.0, (i == 2 || i == 4 || i == 5) ? 1.0 : 0.0);
    vec2 size = max(aRect.zw - aRect.xy, vec2(0.001));
    vec2 p = mix(aRect.xy - uExpand.xy, aRect.zw + uExpand.zw, c);
    vec2 uvPx = (aUVRect.zw - aUVRect.xy) / size;
    vTC = aUVRect.xy + (p - aRect.xy) * uvPx;
    vPix = p;
    vBaseline = aBaseline;
    fUVRect = aUVRect;
    fUVPx = uvPx;
    gl_Position = vec4(p.x / uRes.x * 2.0 - 1.0, 1.0 - p.y / uRes.y * 2.0, 0.0, 1.0);
}

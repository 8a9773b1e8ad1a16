// Text: signed distances from the glyph atlas (em, positive inside) turned into an
// anti-aliased fill with shadow, extrusion, glow and outline composited beneath it. Output is
// premultiplied; a letter fades as one piece through uOpacity.
//
// TEXT_LAYERS says which of the four layers this build can draw (LAYER_* bits). The general
// program has them all and skips at run time the ones a style leaves off; the renderer also
// builds one program per set of layers that has only those, because a software rasteriser runs
// the code of every layer on every fragment, used or not.

#ifndef TEXT_LAYERS
#define TEXT_LAYERS (LAYER_SHADOW | LAYER_EXTRUDE | LAYER_GLOW | LAYER_OUTLINE)
#endif

in vec2 vTC;
in vec2 vPix;
in float vBaseline;
flat in vec4 fUVRect;
flat in vec2 fUVPx;

uniform sampler2D uAtlas;
uniform float uEmPx;
uniform float uDistK;       // em per stored step (1 / 819.2)
uniform float uOpacity;
uniform vec4 uFill;
uniform vec4 uFill2;
uniform vec2 uGrad;
uniform int uGradMode;
uniform float uWeight;
uniform float uSoft;
uniform vec4 uOutline;
uniform float uOutlineW;
uniform vec4 uGlow;
uniform float uGlowW;
uniform vec4 uShadowCol;
uniform vec2 uShadowOff;
uniform float uShadowSoft;
uniform vec4 uExtCol;
uniform vec2 uExtOff;
uniform int uExtSteps;

out vec4 outColor;

// Screen-space gradients of the atlas coordinate, taken once at the top of main while every
// pixel of the quad still runs. The atlas is mipmapped, and the shadow and extrusion lookups sit
// in per-pixel branches, where implicit derivatives are undefined and a GPU may pick any mip
// level; those lookups are offset copies of vTC, so its gradients are theirs too.
vec2 tcDx;
vec2 tcDy;

bool outsideCell(vec2 t) { return t.x < fUVRect.x || t.y < fUVRect.y || t.x > fUVRect.z || t.y > fUVRect.w; }

float sdFromTexel(float texel) { return (texel * 255.0 - 128.0) * uDistK; }

float sdAt(vec2 t) {
    if (outsideCell(t)) return -1.0;
    return sdFromTexel(textureGrad(uAtlas, t, tcDx, tcDy).r);
}

vec4 over(vec4 top, vec4 below) { return top + below * (1.0 - top.a); }

void main() {
    // The fill's own lookup runs first, in uniform control flow, where the level from implicit
    // derivatives is well defined; it is cheaper than one with explicit gradients on llvmpipe.
    float texel = texture(uAtlas, vTC).r;
    tcDx = dFdx(vTC);
    tcDy = dFdy(vTC);
    if (uOpacity <= 0.0) discard;
    float px = uEmPx;
    float d = outsideCell(vTC) ? -1.0 : sdFromTexel(texel);
    float sw = 1.0 + uSoft * px * 0.08;
    float edge = uWeight + uOutlineW;
    float fillC = clamp((d + uWeight) * px / sw + 0.5, 0.0, 1.0);

    float g0 = uGrad.x;
    float g1 = uGrad.y;
    if (uGradMode == GRADIENT_BASELINE) {
        g0 += vBaseline;
        g1 += vBaseline;
    }
    float gt = clamp((vPix.y - g0) / max(g1 - g0, 1.0), 0.0, 1.0);
    vec4 fc = mix(uFill, uFill2, gt);
    vec4 fp = vec4(fc.rgb * fc.a, fc.a) * fillC;

    vec4 col = vec4(0.0);
#if TEXT_LAYERS != 0
    if (fp.a < 0.999) {
#if (TEXT_LAYERS & LAYER_SHADOW) != 0
        if (uShadowCol.a > 0.0) {
            float ds = sdAt(vTC - uShadowOff * fUVPx);
            float ssw = 1.0 + uShadowSoft * px * 0.12;
            float c = clamp((ds + edge) * px / ssw + 0.5, 0.0, 1.0);
            col = vec4(uShadowCol.rgb * uShadowCol.a, uShadowCol.a) * c;
        }
#endif
#if (TEXT_LAYERS & LAYER_EXTRUDE) != 0
        if (uExtSteps > 0 && uExtCol.a > 0.0) {
            float best = -1.0;
            float bk = 0.0;
            for (int k = 1; k <= uExtSteps; ++k) {
                float kk = float(k) / float(uExtSteps);
                float de = sdAt(vTC - uExtOff * kk * fUVPx);
                if (de > best) {
                    best = de;
                    bk = kk;
                }
            }
            float c = clamp((best + edge) * px + 0.5, 0.0, 1.0);
            vec3 colour = uExtCol.rgb * (1.0 - 0.35 * bk);
            col = over(vec4(colour * uExtCol.a, uExtCol.a) * c, col);
        }
#endif
#if (TEXT_LAYERS & LAYER_GLOW) != 0
        if (uGlowW > 0.0 && uGlow.a > 0.0) {
            float g = clamp(1.0 + (d + uWeight) / uGlowW, 0.0, 1.0);
            g *= g;
            col = over(vec4(uGlow.rgb * uGlow.a, uGlow.a) * g, col);
        }
#endif
#if (TEXT_LAYERS & LAYER_OUTLINE) != 0
        if (uOutlineW > 0.0 && uOutline.a > 0.0) {
            float oc = clamp((d + edge) * px / sw + 0.5, 0.0, 1.0);
            col = over(vec4(uOutline.rgb * uOutline.a, uOutline.a) * oc, col);
        }
#endif
    }
#endif
    col = over(fp, col);
    if (col.a <= 0.0005) discard;
    outColor = col * uOpacity;
}

// Which declared parameter each HUD read comes from.
#include "plugin/Sentrylume.h"

// Fills hudParams_ one row at a time, pairing each HudParam with an index held in p_. The indices
// are copied when this runs, so p_ must already hold its final values.
void Sentrylume::bindHudParameters() {
    const struct {
        HudParam param;
        int index;
    } bindings[] = {
        {HudParam::Boxes, p_.boxes},
        {HudParam::BoxStyle, p_.boxStyle},
        {HudParam::LineWidth, p_.lineWidth},
        {HudParam::BoxPadding, p_.boxPadding},
        {HudParam::Labels, p_.labels},
        {HudParam::LabelMode, p_.labelMode},
        {HudParam::LabelSize, p_.labelSize},
        {HudParam::Links, p_.links},
        {HudParam::LinkMode, p_.linkMode},
        {HudParam::LinkShape, p_.linkShape},
        {HudParam::LinksPerTarget, p_.linksPerTarget},
        {HudParam::MaxDistance, p_.maxDistance},
        {HudParam::LinkOpacity, p_.linkOpacity},
        {HudParam::DataPulses, p_.dataPulses},
        {HudParam::Points, p_.points},
        {HudParam::PointSize, p_.pointSize},
        {HudParam::PointLinks, p_.pointLinks},
        {HudParam::PointLinkDistance, p_.pointLinkDistance},
        {HudParam::ScanLine, p_.scanLine},
        {HudParam::Grid, p_.grid},
        {HudParam::Crosshair, p_.crosshair},
        {HudParam::HudText, p_.hudText},
        {HudParam::Trails, p_.trails},
        {HudParam::Glitch, p_.glitch},
        {HudParam::LockOnAnimation, p_.lockOnAnimation},
        {HudParam::OverlayOpacity, p_.overlayOpacity},
    };
    // Checked at compile time: once kHudParamCount grows, the build fails until a row is added
    // above. It compares the number of rows only, so a parameter listed twice in place of another
    // still compiles; compare the rows with the enum when editing.
    static_assert(sizeof(bindings) / sizeof(bindings[0]) == kHudParamCount, "every HUD parameter is bound");
    for (const auto& b : bindings) hudParams_.bind(b.param, b.index);
}

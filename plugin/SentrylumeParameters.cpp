// The host-visible parameter set, declared in host order: the index of each declaration is the
// index the host uses, so the order below is part of the plugin's interface.
#include <vector>

#include "looks/LookPreset.h"
#include "plugin/Sentrylume.h"

namespace {
const std::vector<const char*> kAutoOnOff = {"Auto", "On", "Off"};

std::vector<const char*> lookNames() {
    std::vector<const char*> names;
    for (const LookPreset& row : kLookPresets) names.push_back(row.name);
    return names;
}
}  // namespace

void Sentrylume::declareParameters() {
    fx::ParamRegistry& r = params();

    p_.look = r.addOptionParam("Look", lookNames(), 0, "Look");
    p_.lookAmount = r.addFloatParam("Look Amount", 1.0f, 0.0f, 1.0f, "Look");
    p_.background = r.addOptionParam(
        "Background", {"Look", "Look Keep Alpha", "Original", "Black", "White", "Transparent"}, 0, "Look");
    p_.colors = r.addOptionParam("Colors", {"Look", "Custom"}, 0, "Look");
    p_.mainColor = r.addColorParam("Main Color", 0.2f, 0.95f, 1.0f, "Look");
    p_.accentColor = r.addColorParam("Accent Color", 1.0f, 0.25f, 0.5f, "Look");
    p_.cloudDensity = r.addFloatParam("Cloud Density", 0.7f, 0.0f, 1.0f, "Look");
    p_.inkLength = r.addFloatParam("Ink Length", 0.45f, 0.0f, 1.0f, "Look");

    p_.detect = r.addOptionParam(
        "Detect", {"Auto", "Motion", "Bright", "Dark", "Alpha (Keyed)", "Color", "Edges", "Simulated"}, 0, "Detect");
    p_.threshold = r.addFloatParam("Threshold", 0.45f, 0.0f, 1.0f, "Detect");
    p_.minSize = r.addFloatParam("Min Size", 0.25f, 0.0f, 1.0f, "Detect");
    p_.maxTargets = r.addIntParam("Max Targets", 16, 1, 48, "Detect");
    p_.separate = r.addFloatParam("Separate", 0.35f, 0.0f, 1.0f, "Detect");
    p_.smoothing = r.addFloatParam("Smoothing", 0.6f, 0.0f, 1.0f, "Detect");
    p_.learnSpeed = r.addFloatParam("Learn Speed", 0.45f, 0.0f, 1.0f, "Detect");
    p_.colorHue = r.addFloatParam("Color Hue", 0.07f, 0.0f, 1.0f, "Detect");

    p_.boxes = r.addOptionParam("Boxes", kAutoOnOff, 0, "Boxes");
    p_.boxStyle = r.addOptionParam(
        "Box Style", {"Look", "Thin", "Corners", "Brackets", "Dashed", "Double", "Filled"}, 0, "Boxes");
    p_.lineWidth = r.addFloatParam("Line Width", 1.5f, 0.5f, 8.0f, "Boxes");
    p_.boxPadding = r.addFloatParam("Box Padding", 0.04f, -0.2f, 0.5f, "Boxes");
    p_.labels = r.addOptionParam("Labels", kAutoOnOff, 0, "Boxes");
    p_.labelMode = r.addOptionParam(
        "Label Mode", {"Class", "ID", "Custom", "Confidence", "Coordinates", "Hex"}, 0, "Boxes");
    p_.labelText = r.addTextParam("Label Text", "PERSON, TARGET, SUBJECT", "Boxes");
    p_.labelSize = r.addFloatParam("Label Size", 1.0f, 0.4f, 3.0f, "Boxes");

    p_.links = r.addOptionParam("Links", kAutoOnOff, 0, "Links");
    p_.linkMode = r.addOptionParam("Link Mode", {"Nearest", "Web", "Chain", "Hub", "Random"}, 0, "Links");
    p_.linkShape = r.addOptionParam("Link Shape", {"Look", "Hanging", "Arc", "Straight", "Elbow"}, 0, "Links");
    p_.linksPerTarget = r.addIntParam("Links Per Target", 2, 1, 6, "Links");
    p_.maxDistance = r.addFloatParam("Max Distance", 0.6f, 0.05f, 1.0f, "Links");
    p_.linkOpacity = r.addFloatParam("Link Opacity", 1.0f, 0.0f, 1.0f, "Links");
    p_.dataPulses = r.addBoolParam("Data Pulses", true, "Links");

    p_.points = r.addOptionParam("Points", kAutoOnOff, 0, "Points");
    p_.pointCount = r.addIntParam("Point Count", 120, 4, 400, "Points");
    p_.pointSize = r.addFloatParam("Point Size", 2.5f, 0.5f, 8.0f, "Points");
    p_.pointLinks = r.addOptionParam("Point Links", kAutoOnOff, 0, "Points");
    p_.pointLinkDistance = r.addFloatParam("Point Link Distance", 0.08f, 0.01f, 0.3f, "Points");

    p_.scanLine = r.addOptionParam("Scan Line", kAutoOnOff, 0, "HUD");
    p_.grid = r.addOptionParam("Grid", kAutoOnOff, 0, "HUD");
    p_.crosshair = r.addOptionParam("Crosshair", kAutoOnOff, 0, "HUD");
    p_.hudText = r.addOptionParam("HUD Text", kAutoOnOff, 0, "HUD");
    p_.trails = r.addOptionParam("Trails", kAutoOnOff, 0, "HUD");
    p_.flashOnBeat = r.addBoolParam("Flash On Beat", true, "HUD");
    p_.glitch = r.addFloatParam("Glitch", 0.0f, 0.0f, 1.0f, "HUD");
    p_.lockOnAnimation = r.addBoolParam("Lock-On Animation", true, "HUD");
    p_.overlayOpacity = r.addFloatParam("Overlay Opacity", 1.0f, 0.0f, 1.0f, "HUD");
}

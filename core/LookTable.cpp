#include "core/LookTable.h"

// clang-format off
const LookPreset kLookPresets[kLookCount] = {
    // hud                 link                point               labelBack            labelText         accent
    // Tracking Fog
    {{0.13f, 0.13f, 0.13f}, {0.42f, 0.42f, 0.42f}, {0.1f, 0.1f, 0.1f}, {0.04f, 0.04f, 0.04f}, {1, 1, 1}, {0.9f, 0.2f, 0.15f},
     /*boxes*/ true, /*labels*/ true, /*links*/ true, /*points*/ false, /*pointLinks*/ false,
     /*scan*/ false, /*grid*/ false, /*cross*/ false, /*hudText*/ false, /*trails*/ false,
     BoxThin, ShapeHanging, 0.7f, /*glow*/ false},
    // Night Vision
    {{0.55f, 1, 0.6f}, {0.4f, 0.9f, 0.45f}, {0.6f, 1, 0.6f}, {0.03f, 0.2f, 0.06f}, {0.75f, 1, 0.75f}, {1, 1, 1},
     true, true, true, false, false,
     true, false, true, true, false,
     BoxCorners, ShapeStraight, 0.55f, true},
    // Thermal
    {{1, 1, 1}, {1, 1, 1}, {1, 0.9f, 0.6f}, {0, 0, 0}, {1, 1, 1}, {1, 0.85f, 0.2f},
     true, true, false, false, false,
     false, false, false, true, false,
     BoxThin, ShapeStraight, 0.5f, false},
    // Point Cloud
    {{0.3f, 1, 0.35f}, {0.25f, 0.9f, 0.3f}, {0.4f, 1, 0.45f}, {0.02f, 0.15f, 0.03f}, {0.55f, 1, 0.55f}, {1, 1, 1},
     false, false, false, true, true,
     false, false, false, false, false,
     BoxBrackets, ShapeStraight, 0.5f, true},
    // Ink Trails
    {{0.05f, 0.05f, 0.05f}, {0.25f, 0.25f, 0.25f}, {0.05f, 0.05f, 0.05f}, {0.05f, 0.05f, 0.05f}, {1, 1, 1}, {0.85f, 0.1f, 0.1f},
     false, false, false, false, false,
     false, false, false, false, false,
     BoxThin, ShapeHanging, 0.5f, false},
    // Cyber HUD
    {{0.2f, 0.95f, 1}, {0.2f, 0.8f, 1}, {0.45f, 1, 1}, {0, 0.32f, 0.42f}, {0.85f, 1, 1}, {1, 0.25f, 0.6f},
     true, true, true, true, false,
     true, true, true, true, true,
     BoxCorners, ShapeStraight, 0.55f, true},
    // Original
    {{1, 1, 1}, {0.9f, 0.9f, 0.9f}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {1, 0.25f, 0.2f},
     true, true, true, false, false,
     false, false, false, false, false,
     BoxThin, ShapeHanging, 0.6f, false},
};
// clang-format on

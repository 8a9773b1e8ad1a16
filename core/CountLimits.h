// Limits of the integer parameters that size per-frame work, taken from their declared ranges.
// The frame reads these parameters clamped to them (ParamRead::Count); the vision steps that
// size arrays by a count keep to the same limits.
#pragma once
#include "core/ParamSchema.h"

constexpr int kMaxTargetsMin = static_cast<int>(paramRow(ParamId::MaxTargets).min);
constexpr int kMaxTargetsMax = static_cast<int>(paramRow(ParamId::MaxTargets).max);
constexpr int kLinksPerTargetMin = static_cast<int>(paramRow(ParamId::LinksPerTarget).min);
constexpr int kLinksPerTargetMax = static_cast<int>(paramRow(ParamId::LinksPerTarget).max);
constexpr int kPointCountMin = static_cast<int>(paramRow(ParamId::PointCount).min);
constexpr int kPointCountMax = static_cast<int>(paramRow(ParamId::PointCount).max);

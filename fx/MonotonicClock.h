// Seconds from a steady clock, counted from the first reading in the process so that every
// instance shares one time line.
#pragma once
#include <functional>

namespace fx {

double monotonicSeconds();

// Where an instance reads the time for its frame clock. Empty means monotonicSeconds. Tests and
// frame-accurate renderers install their own source (seconds as double, any origin).
using ClockSource = std::function<double()>;

}  // namespace fx

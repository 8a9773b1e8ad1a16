// The random host behaviour the soak drives: parameter values (in range, out of range, NaN,
// infinities), label texts (words, accents, invalid UTF-8, format directives, 1 MiB) and viewport
// sizes, all from one seeded generator so a failing run can be replayed from its seed.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/host/FfglHost.h"

namespace soak {

struct Viewport {
    std::uint32_t width = 0, height = 0;
};

class SoakChaos {
public:
    explicit SoakChaos(std::uint64_t seed) : rng_(seed) {}

    std::uint32_t below(std::uint32_t n) { return n ? static_cast<std::uint32_t>(rng_() % n) : 0; }
    bool chance(std::uint32_t oneIn) { return below(oneIn) == 0; }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

    // A value for a float-carrying parameter: mostly within the declared range, sometimes a value
    // no sane host sends.
    float value(const ffglhost::ParamDesc& p);
    std::string labelText();
    Viewport viewport();

private:
    std::string randomBytes(std::size_t n);
    std::mt19937_64 rng_;
};

}  // namespace soak

/*
 * Keeps one effect loaded, with a single instance of it, and moves parameters and pictures in and
 * out. Loading fills the parameter model from the effect's catalog; resizing creates the instance
 * and pushes the model's values into it, so the model outlives a change of size. Each render then
 * reads the uploaded input, if one is in use.
 */
#include "tools/studio/Preview.h"

namespace studio {

Preview::~Preview() { unload(); }

bool Preview::load(const std::string& path, std::string& error) {
    unload();
    if (!effect_.open(path, error)) return false;
    model_ = ParamModel::fromParams(effect_.catalog());
    return true;
}

void Preview::unload() {
    // The instance was created from the effect, so it goes before the module is closed.
    if (instance_.exists()) instance_.destroy();
    effect_.close();
    model_ = ParamModel();
}

bool Preview::resize(int width, int height, std::string& error) {
    if (!instance_.create(effect_, width, height, error)) {
        instance_.destroy();
        return false;
    }
    effect_.host().setHostInfo(instance_.handle(), "sentrylume-studio", "1.0");
    send(model_.allValues());
    return true;
}

void Preview::send(const std::vector<ParamValue>& changes) {
    if (!instance_.exists()) return;
    std::string ignored;  // a value the effect refuses leaves its own; the panel shows what it shows
    // Sent one at a time, so that a refusal concerns that value alone.
    for (const ParamValue& c : changes) instance_.apply({c}, ignored);
}

std::string Preview::display(unsigned index) const {
    return instance_.exists() ? effect_.host().display(instance_.handle(), index) : std::string();
}

void Preview::uploadInput(const render::RgbaImage& frame) {
    if (frame.width <= 0 || frame.height <= 0) return;
    input_.upload(frame);
    hasInput_ = true;
}

// Only the flag changes; the texture object stays until release().
void Preview::dropInput() { hasInput_ = false; }

bool Preview::render(double bpm, float barPhase, std::string& error, unsigned target) {
    return instance_.renderLive(hasInput_ ? &input_ : nullptr, bpm, barPhase, error, target);
}

void Preview::readOutput(render::RgbaImage& image) const {
    instance_.read(image);
    render::flipRows(image);
    render::unpremultiply(image);
}

void Preview::release() {
    instance_.destroy();
    input_.release();
    hasInput_ = false;
}

}  // namespace studio

/*
 * Replays a recorded frame: steps run in index order, so later steps land on top, shapes go out
 * one batch per step, and both text layers share one helper under the record's single opacity.
 */
#include "hud/HudSubmit.h"

#include "gl/Draw2DRenderer.h"
#include "text/TextRenderer.h"

namespace {

void drawRun(const HudTextRun& run, const HudFrameRecord& record, const HudGpu& gpu) {
    // An empty run is skipped too, so a text step may be recorded for a layer without quads.
    if (!gpu.text || !gpu.atlas || !run.quads || run.quads->empty()) return;
    drawText(*gpu.text, *gpu.atlas, *run.quads, run.emPx, run.style, record.width, record.height, record.opacity);
}

}  // namespace

void submitHud(const HudFrameRecord& record, const HudGpu& gpu) {
    for (int i = 0; i < record.stepCount; ++i) {
        const HudStep& step = record.steps[i];
        switch (step.layer) {
            case HudLayer::Shapes:
                if (gpu.shapes && record.shapes) gpu.shapes->draw(*record.shapes, step.batch, record.opacity);
                break;
            case HudLayer::LabelText:
                drawRun(record.labels, record, gpu);
                break;
            case HudLayer::StatusText:
                drawRun(record.status, record, gpu);
                break;
        }
    }
}

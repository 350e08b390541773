/*
 * Sets up the one frame buffer that append reuses.
 */
#include "Audio/FrameAccumulator.h"

namespace corvane {

// The buffer is sized from the already clamped frameCount_, which is declared before it.
FrameAccumulator::FrameAccumulator(int frameCount)
    : frameCount_(std::max(frameCount, 1)), pending_(static_cast<std::size_t>(frameCount_), 0.0f) {}

}  // namespace corvane

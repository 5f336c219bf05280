#pragma once

namespace Dovra {

// How a draw combines with the destination. Other values may arrive from data; the image
// operations draw nothing for a mode they do not know.
enum class DrawMode : int {
    Normal = 0, // alpha blending
    Additive = 1,
};

} // namespace Dovra

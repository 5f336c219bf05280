#pragma once
// Failure injection for the DirectDraw operations: the host's failure table decides (only the
// headless host ever arms it). Operation names are the method names, sometimes with the kind of
// object after a blank ("CreateSurface Primary"), so a test can fail one surface and not another.

#include <string>

namespace ddraw {

bool Injected(const std::string& operation);
// The specific name first, then the general one.
bool Injected(const std::string& operation, const std::string& kind);

} // namespace ddraw

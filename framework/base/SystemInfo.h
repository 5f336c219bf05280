#pragma once
// The two cached tests of the operating-system version.

namespace Dovra {

bool IsWindows9x();
bool IsWindowsMajor6OrLater();

} // namespace Dovra

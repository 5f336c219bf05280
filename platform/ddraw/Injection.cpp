#include "platform/ddraw/Injection.h"

#include "platform/host/Host.h"

namespace ddraw {

bool Injected(const std::string& operation) { return host::ShouldFail(operation); }

bool Injected(const std::string& operation, const std::string& kind) {
    return host::ShouldFail(operation + " " + kind) || host::ShouldFail(operation);
}

} // namespace ddraw

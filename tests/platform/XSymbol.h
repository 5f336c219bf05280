#pragma once
// The X helpers load the X libraries at run time, so that a test without them skips itself.
#include <dlfcn.h>

namespace tovina::test {

// Points `f` at the library's function `name`; false when the library has none.
template <typename F>
bool Load(void* lib, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
}

} // namespace tovina::test

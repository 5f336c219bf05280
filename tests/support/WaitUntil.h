#pragma once
// A bounded wait for another thread: polls the condition in real time, a millisecond apart, until
// it holds or the seconds have passed. True when it held. A test waits on the state it needs (the
// main loop running, a quit asked for) instead of sleeping for a time it hopes is enough.

#include <functional>

namespace tovina::test {

bool WaitUntil(const std::function<bool()>& condition, int seconds);

} // namespace tovina::test

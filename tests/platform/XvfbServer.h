#pragma once
// A private X server for the tests that open a real window. Start() fails (with the reason in
// Why()) where Xvfb is not installed or does not come up; tests then skip themselves.
#include <string>
#include <sys/types.h>

namespace tovina::test {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Start(int width, int height);
    const std::string& Display() const { return display_; } // ":N"
    const std::string& Why() const { return why_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string why_;
};

} // namespace tovina::test

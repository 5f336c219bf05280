#pragma once
// Closes a C file on every way out of a scope.

#include <cstdio>

namespace Dovra {

class FileCloser {
public:
    explicit FileCloser(FILE* file) : file(file) {}
    ~FileCloser() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

    FILE* Get() const { return file; }
    // Gives the file back to the caller, who closes it.
    FILE* Release() {
        FILE* f = file;
        file = nullptr;
        return f;
    }

private:
    FILE* file;
};

} // namespace Dovra

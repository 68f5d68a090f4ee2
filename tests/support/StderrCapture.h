#pragma once
// Captures what is written to standard error (the file descriptor, so output
// of C code and of loaded libraries is caught too) while alive.

#include <cstdio>
#include <string>

#include <unistd.h>

namespace testing_support {

class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        _file = std::tmpfile();
        if (_file == nullptr) return;
        _saved = dup(STDERR_FILENO);
        dup2(fileno(_file), STDERR_FILENO);
    }
    ~StderrCapture() { text(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Stops the capture (on first call) and answers what was written.
    std::string text() {
        if (_file == nullptr) return _text;
        std::fflush(stderr);
        dup2(_saved, STDERR_FILENO);
        ::close(_saved);
        std::rewind(_file);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, _file)) > 0;) _text.append(buffer, n);
        std::fclose(_file);
        _file = nullptr;
        return _text;
    }

private:
    int _saved = -1;
    std::FILE* _file = nullptr;
    std::string _text;
};

} // namespace testing_support

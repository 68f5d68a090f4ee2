#pragma once
// Captures what is written to standard error or standard output (the file
// descriptor, so output of C code and of loaded libraries is caught too) while
// alive.

#include <cstdio>
#include <string>

#include <unistd.h>

namespace testing_support {

class OutputCapture {
public:
    OutputCapture(int fd, std::FILE* stream) : _fd(fd), _stream(stream) {
        std::fflush(_stream);
        _file = std::tmpfile();
        if (_file == nullptr) return;
        _saved = dup(_fd);
        dup2(fileno(_file), _fd);
    }
    ~OutputCapture() { text(); }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Stops the capture (on first call) and answers what was written.
    std::string text() {
        if (_file == nullptr) return _text;
        std::fflush(_stream);
        dup2(_saved, _fd);
        ::close(_saved);
        std::rewind(_file);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, _file)) > 0;) _text.append(buffer, n);
        std::fclose(_file);
        _file = nullptr;
        return _text;
    }

private:
    int _fd;
    std::FILE* _stream;
    int _saved = -1;
    std::FILE* _file = nullptr;
    std::string _text;
};

struct StderrCapture : OutputCapture {
    StderrCapture() : OutputCapture(STDERR_FILENO, stderr) {}
};

struct StdoutCapture : OutputCapture {
    StdoutCapture() : OutputCapture(STDOUT_FILENO, stdout) {}
};

} // namespace testing_support

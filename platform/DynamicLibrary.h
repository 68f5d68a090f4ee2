#pragma once
// Loading a shared library by name at run time and looking up its functions.
// Any thread. Destroying the object unloads the library.

#include <memory>
#include <string>

namespace platform {

class DynamicLibrary {
public:
    // `name` is a file name ("libNWMultiTouch.so") or a path. Answers nullptr,
    // with the loader's reason in `error`, when it cannot be loaded.
    static std::unique_ptr<DynamicLibrary> load(const std::string& name, std::string* error = nullptr);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    void* symbol(const std::string& name) const;
    template <typename Fn> Fn function(const std::string& name) const {
        return reinterpret_cast<Fn>(symbol(name));
    }
    const std::string& path() const { return _path; }

private:
    DynamicLibrary(void* handle, std::string path);
    void* _handle;
    std::string _path;
};

// The folder of the running executable (no trailing slash), or "" if unknown.
std::string executableDirectory();

} // namespace platform

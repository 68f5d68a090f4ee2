/*
 * Wraps the dlopen family: load opens a library and hands the handle to an object whose destructor
 * closes it, so pointers got from symbol must not be used after that.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::load(const std::string& name, std::string* error) {
    // Clears any earlier loader error, so that the reason read below belongs to this dlopen.
    dlerror();
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr) {
            const char* reason = dlerror();
            *error = reason != nullptr ? reason : "unknown error";
        }
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, name));
}

DynamicLibrary::DynamicLibrary(void* handle, std::string path) : _handle(handle), _path(std::move(path)) {}

DynamicLibrary::~DynamicLibrary() {
    if (_handle != nullptr) dlclose(_handle);
}

void* DynamicLibrary::symbol(const std::string& name) const { return dlsym(_handle, name.c_str()); }

std::string executableDirectory() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    std::string path(buffer, static_cast<size_t>(length));
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace platform

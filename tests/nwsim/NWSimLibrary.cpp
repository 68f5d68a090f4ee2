#include "tests/nwsim/NWSimLibrary.h"

#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

std::string NWSimLibrary::path() { return platform::executableDirectory() + "/libNWMultiTouch.so"; }

bool NWSimLibrary::open(std::string* error) {
    close();
    // RTLD_NOW makes an unresolved symbol fail here instead of at its first call.
    _handle = dlopen(path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (_handle == nullptr) {
        *error = dlerror();
        return false;
    }
#define NWSIM_RESOLVE(name)                                                     \
    name = reinterpret_cast<decltype(name)>(dlsym(_handle, #name));             \
    if (name == nullptr) {                                                      \
        *error = "missing function " #name;                                     \
        close();                                                                \
        return false;                                                           \
    }
    NWSIM_TEST_FUNCTIONS(NWSIM_RESOLVE)
#undef NWSIM_RESOLVE
    return true;
}

void NWSimLibrary::close() {
    if (_handle == nullptr) return;
    dlclose(_handle);
    _handle = nullptr;
// After dlclose the old addresses may point at unmapped code, so they are cleared with the handle.
#define NWSIM_CLEAR(name) name = nullptr;
    NWSIM_TEST_FUNCTIONS(NWSIM_CLEAR)
#undef NWSIM_CLEAR
}

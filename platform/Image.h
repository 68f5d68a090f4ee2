#pragma once
// Images by name, from the application's resources (":/images/<name>.png").
// Any thread. The Qt form is available to GUI code through QtImage.h.

#include <memory>
#include <string>

namespace platform {

class Image {
public:
    // The named image, or nullptr when the resources have none by that name.
    static std::shared_ptr<Image> named(const std::string& name);
    ~Image();

    const std::string& name() const { return _name; }
    int width() const;
    int height() const;

    struct Impl;
    const Impl& impl() const { return *_impl; }

private:
    Image(std::string name, std::unique_ptr<Impl> impl);
    std::string _name;
    std::unique_ptr<Impl> _impl;
};

using ImageRef = std::shared_ptr<Image>;

} // namespace platform

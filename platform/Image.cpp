/*
 * Loads PNG images from the Qt resources by bare name; each successful call to named decodes a new
 * object, with no cache.
 */
#include "platform/Image.h"

#include "platform/QtImage.h"

namespace platform {

Image::Image(std::string name, std::unique_ptr<Impl> impl) : _name(std::move(name)), _impl(std::move(impl)) {}

// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
Image::~Image() = default;

std::shared_ptr<Image> Image::named(const std::string& name) {
    // Names are plain file names within the image folder of the resources.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
    auto impl = std::make_unique<Impl>();
    // The name "logo" reads ":/images/logo.png"; a missing or undecodable file gives nullptr.
    if (!impl->image.load(QString::fromStdString(":/images/" + name + ".png"), "PNG")) return nullptr;
    return std::shared_ptr<Image>(new Image(name, std::move(impl)));
}

int Image::width() const { return _impl->image.width(); }
int Image::height() const { return _impl->image.height(); }

} // namespace platform

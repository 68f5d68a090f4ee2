#pragma once
// The Qt form of a platform::Image, for GUI code (src/, tests). QImage may be
// used on any thread; QIcon and QPixmap on the main thread only.

#include "platform/Image.h"

#include <QIcon>
#include <QImage>

namespace platform {

struct Image::Impl {
    QImage image;
};

inline const QImage& qImage(const Image& image) { return image.impl().image; }
// Main thread.
inline QIcon qIcon(const Image& image) { return QIcon(QPixmap::fromImage(image.impl().image)); }

} // namespace platform

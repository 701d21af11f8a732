// Icon and cursor files: the .ico/.cur container (bitmap and PNG images, the
// best one chosen) and the animated cursor's RIFF "ACON" form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "window/IconFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int form = 0; form < 2; ++form) {
        platform::win::IconImage image;
        bool ok = form == 0 ? platform::win::ParseIconContainer(data, size, image)
                            : platform::win::ParseAnimatedCursor(data, size, image);
        if (!ok)
            continue;
        // A decoded image holds exactly its pixels and its hot spot lies on it.
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != static_cast<size_t>(image.width) * image.height || image.hotspot.x < 0 ||
            image.hotspot.x >= image.width || image.hotspot.y < 0 || image.hotspot.y >= image.height)
            std::abort();
    }
    return 0;
}

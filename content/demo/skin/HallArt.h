#pragma once

// The demo hall's pictures, drawn by skinart into the folder that goes into
// the hall's script package as "Hall\Image\...": the game tables with their
// icons, the picture buttons and the activity banner, the check box, the scroll
// bar's parts, the tool bar's item icons and the chat's faces. Each control's
// picture is a strip of its looks side by side (normal, hover, pressed, and
// disabled where the control can be disabled).
#include <string>

namespace art {

class Picture;

// Hangs two red lanterns beside the title of the hall's backdrop (1024 × 724).
void DecorateHallBackdrop(Picture& backdrop);

// Writes every picture into `folder`; false (with a message) when one cannot
// be written. Without an installed font the pictures carry no text.
bool DrawHallPictures(const std::string& folder);

} // namespace art

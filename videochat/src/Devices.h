#pragma once

#include <string>

namespace videochat {

enum class CaptureKind { kVideo, kAudio };

// Whether `directory` holds a capture device of the kind: for video an entry
// "video<N>", for audio an ALSA capture node "pcmC<card>D<device>c". The entry
// (followed through links) must be a character device this process may read:
// a node it cannot open is no device for it.
bool HasCaptureDevice(const std::string& directory, CaptureKind kind);

// Whether a file name has the form of a capture node of the kind.
bool IsCaptureNodeName(const std::string& name, CaptureKind kind);

} // namespace videochat

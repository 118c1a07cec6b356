#pragma once
// The file ends that every picture format shares: readers open through the pak layer, writers
// write straight to the file system and never leave a half-written picture behind.
#include <memory>
#include <string>

#include "framework/app/PakInterface.h"
#include "framework/imagelib/ImageLib.h"
#include "platform/FileSystem.h"

namespace Zest::ImageLib {

// decode(PakFile*) gives the picture or null; null also when the file cannot be opened.
template <class Decode>
Image* ReadPakImage(const std::string& name, Decode decode)
{
    std::unique_ptr<PakFile, int (*)(PakFile*)> file(PakOpenFile(name.c_str(), "rb"), PakCloseFile);
    if (!file)
        return nullptr;
    return decode(file.get());
}

using EncodeFunction = bool (*)(platform::fs::Handle handle, const Image* image, const char* name);

// Writes the picture through encode; false, and no file, when the picture has no pixels or an
// unacceptable size, or the file cannot be written whole.
bool WriteImageFile(const std::string& name, const Image* image, EncodeFunction encode);

} // namespace Zest::ImageLib

#pragma once
// The file ends that every picture format shares: readers open through the pak layer, writers
// encode in memory and save through the safe save, so they never leave a half-written picture.
#include <memory>
#include <string>

#include "base/PakInterface.h"
#include "framework/imagelib/ImageLib.h"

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

// encode(image, bytes, name) appends the whole file to bytes; false on an encoder error (the name
// is for its messages).
using EncodeFunction = bool (*)(const Image* image, std::string& bytes, const char* name);

// The whole file in bytes (replaced); false, and bytes empty, when the picture has no pixels or an
// unacceptable size, or the encoder fails.
bool EncodeImage(const Image* image, std::string& bytes, const char* name, EncodeFunction encode);

// Encodes the picture and saves it through the safe save (temporary file, flushed, renamed), so the
// old file stays whole until the new one is; the name is Windows-1251, as every reader takes it.
// False, and the old file as it was, when the picture cannot be encoded or the file not saved, and
// for a read-only file.
bool WriteImageFile(const std::string& name, const Image* image, EncodeFunction encode);

} // namespace Zest::ImageLib

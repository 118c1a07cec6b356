/*
 * Creates quiet mpg123 decoders; call_once runs the library's initialisation exactly once, even
 * when the first callers race.
 */
#include "platform/Mp3Decoding.h"

#include <mpg123.h>

#include <mutex>

namespace platform {

mpg123_handle* new_mp3_decoder()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (decoder != nullptr)
        mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    return decoder;
}

} // namespace platform

#pragma once
// mpg123 decoders, for the sound effects and the music alike. The library is set up once for the
// process, by whichever asks for the first decoder.
struct mpg123_handle_struct;

namespace platform {

// A new decoder that prints nothing to the console, to be freed by mpg123_delete; null when none
// can be made.
mpg123_handle_struct* new_mp3_decoder();

} // namespace platform

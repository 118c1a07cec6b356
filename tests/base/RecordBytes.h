#pragma once
// Hand-made object-stream bytes for the tests of object records and shared references.
#include <cstdint>
#include <string>

#include "base/FileBuf.h"
#include "support/StoredBytes.h"

namespace test_records {

using test_support::i32;
using test_support::str;
using test_support::u32;

// A class named for the first time in a stream with a header (uint32 0, length, name).
inline std::string new_name(const std::string& name)
{
    return u32(0) + str(name);
}

// Object data behind its size.
inline std::string sized(const std::string& data)
{
    return u32(static_cast<std::uint32_t>(data.size())) + data;
}

inline const std::string signature = "velko::io::Stream";
inline const std::string header = signature + u32(2);

inline std::string contents(const velko::MemBuf& buffer)
{
    return std::string(buffer.data() ? buffer.data() : "", buffer.size());
}

inline void fill(velko::MemBuf& buffer, const std::string& bytes)
{
    buffer.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace test_records

#pragma once
// Containers of level records in object streams: an int32 count (the marker -2 announces the real
// count on reading), then the records, each in its own stream form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <utility>

#include "base/Stream.h"

namespace velko::game::logic::detail {

// Records one count may announce when the stream cannot tell how many bytes remain.
inline constexpr std::size_t unknown_remaining_reserve = 64;

// How many records of at least min_bytes each the rest of the stream can hold, at most count; a
// corrupt count must not make a huge allocation. The stream's state is left as it was.
inline std::size_t reservable(io::IStream& in, std::uint32_t count, std::size_t min_bytes)
{
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr || !in.usable() || count == 0)
        return 0;
    const auto failed = std::streambuf::pos_type(std::streambuf::off_type(-1));
    const auto here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here == failed)
        return std::min<std::size_t>(count, unknown_remaining_reserve);
    const auto end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    const bool back = buffer->pubseekpos(here, std::ios_base::in) == here;
    if (end == failed || !back)
        return std::min<std::size_t>(count, unknown_remaining_reserve);
    const std::streamoff remaining = std::streamoff(end) - std::streamoff(here);
    if (remaining <= 0)
        return 0;
    return std::min<std::size_t>(count, static_cast<std::size_t>(remaining) / std::max<std::size_t>(min_bytes, 1));
}

template <class C>
void write_records(io::OStream& out, const C& records)
{
    if (!out.write_count(records.size()))
        return;
    for (const auto& record : records) {
        if (!out.usable())
            break;
        record.write(out);
    }
}

// A count, then each string in its stream form.
template <class C>
void write_strings(io::OStream& out, const C& strings)
{
    if (!out.write_count(strings.size()))
        return;
    for (const auto& text : strings) {
        if (!out.usable())
            break;
        out.write_string(text);
    }
}

// Reads a count, then appends to the list each element read_one reads (it answers whether the
// element was read whole), up to the first failure. False, with the list untouched, when no count
// could be read.
template <class C, class ReadOne>
bool read_each(io::IStream& in, C& list, std::size_t min_element_bytes, ReadOne read_one)
{
    std::uint32_t count = 0;
    if (!in.read_count(count, true))
        return false;
    list.reserve(list.size() + reservable(in, count, min_element_bytes));
    for (std::uint32_t i = 0; i < count; ++i) {
        typename C::value_type element;
        if (!read_one(element))
            break;
        list.push_back(std::move(element));
    }
    return true;
}

// Empties the target, then reads each record into one scratch record and appends a copy, keeping
// those read before the first failure.
template <class C>
void read_records(io::IStream& in, C& records, std::size_t min_record_bytes)
{
    using Record = typename C::value_type;
    records.clear();
    std::uint32_t count = 0;
    if (!in.read_count(count, true))
        return;
    if constexpr (requires { records.reserve(std::size_t{}); })
        records.reserve(reservable(in, count, min_record_bytes));
    Record record;
    for (std::uint32_t i = 0; i < count; ++i) {
        record.read(in);
        if (!in.usable())
            break;
        records.push_back(record);
    }
}

} // namespace velko::game::logic::detail

#include "base/ArcStream.h"

#include <utility>

#include "base/Error.h"
#include "base/Profiler.h"

namespace velko::io {

namespace {

// Profiler nodes are keyed by the address of their name.
const char s_open_scope[] = "ArcFormatsManager::open";

} // namespace

// ---------------------------------------------------------------------------------------------
// ArcFormatsManager

ArcFormatsManager& ArcFormatsManager::instance()
{
    static ArcFormatsManager manager;
    return manager;
}

std::unique_ptr<StreamBufEx> ArcFormatsManager::open(const std::string& path, int* error_code)
{
    // At the top level, wherever it is called from: the time spent finding files adds up in one node.
    ProfileScope scope(s_open_scope, false, true);
    if (error_code != nullptr)
        *error_code = 0;
    auto buffer = std::make_unique<FileBuf>(path.c_str(), mode_in | mode_binary);
    if (buffer->is_open())
        return buffer;
    if (error_code != nullptr) {
        if (const auto* system = dynamic_cast<const SystemErrorInfo*>(buffer->error_info()))
            *error_code = system->code();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// IArcStream

IArcStream::IArcStream()
{
    init(nullptr);
}

IArcStream::~IArcStream() = default;

void IArcStream::open(const std::string& path, int /*mode*/, int mask)
{
    int error_code = 0;
    std::unique_ptr<StreamBufEx> buffer = ArcFormatsManager::instance().open(path, &error_code);

    // The objects and the header of the previous file are its own. Flags set by the caller (such
    // as "no header") and a registry given to the stream stay, as for the file streams.
    reset_objects_();
    reset_input_();
    StreamBufEx* const installed = buffer.get();
    const int kept_flags = flags();
    init_(installed, installed, owns_registry() ? nullptr : registry());
    set_flags(kept_flags);
    m_arc_buffer = std::move(buffer);

    // Whether a missing file raises is the caller's choice: the given mask applies to it.
    set_state_raw_(rdstate(), mask);
    if (installed == nullptr) {
        const SystemErrorInfo system(error_code);
        const ErrorInfo error(path.c_str(), error_code != 0 ? &system : nullptr);
        setstate(badbit | failbit, &error);
        return;
    }
    if (!(flags() & flag_no_header))
        read_header_();
}

} // namespace velko::io

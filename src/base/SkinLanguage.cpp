#include "base/SkinLanguage.h"

#include <mutex>

namespace velko::fenwix {

namespace {

// The level-loading worker maps image paths while the main thread runs, so reads are guarded.
std::mutex s_lock;

std::string& language()
{
    static std::string value;
    return value;
}

std::string& texts_file()
{
    static std::string value;
    return value;
}

} // namespace

void set_skin_language(const char* language_code)
{
    std::lock_guard<std::mutex> guard(s_lock);
    language() = language_code ? language_code : "";
}

std::string skin_language()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return language();
}

void set_skin_texts_file(const char* path)
{
    std::lock_guard<std::mutex> guard(s_lock);
    texts_file() = path ? path : "";
}

std::string skin_texts_file()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return texts_file();
}

} // namespace velko::fenwix

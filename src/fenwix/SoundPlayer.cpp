/*
 * Plays sound effects through the application's sound manager and keeps each started instance in a
 * static map under a rolling handle. play_sound first releases instances that have stopped
 * playing, then looks the sound up by its path without extension. An unknown sound gets a silent
 * WAVE placeholder at that path plus ".wav" and yields 0. stop_sound and release_sound_handles
 * release map entries, and the volume setters turn a percent into a fraction.
 */
#include "fenwix/SoundPlayer.h"

#include "framework/app/ZestAppBase.h"
#include "framework/sound/SoundInstance.h"
#include "framework/sound/SoundManager.h"

#include "base/Encoding.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "platform/FileSystem.h"

#include <map>
#include <set>
#include <string_view>

namespace velko::fenwix {

namespace {

velko::Logger s_log_warning("fenwix.sound", velko::Logger::warning_flag);

// Handle -> the instance it plays, from play_sound until stop_sound or until a later play_sound
// finds it finished.
std::map<std::int32_t, Zest::SoundInstance*>& sound_instances()
{
    // A function-local static, built on first use.
    static std::map<std::int32_t, Zest::SoundInstance*> instances;
    return instances;
}

// 0 is never handed out: it is the result that means nothing plays.
std::int32_t next_sound_handle = 1;

std::int32_t take_sound_handle()
{
    const std::int32_t handle = next_sound_handle;
    // Incremented through unsigned, so passing the largest int32 wraps to the most negative one
    // instead of overflowing. After handing out -1 the counter reaches 0 and is set to 1.
    next_sound_handle = static_cast<std::int32_t>(static_cast<std::uint32_t>(next_sound_handle) + 1u);
    if (next_sound_handle == 0)
        next_sound_handle = 1;
    return handle;
}

Zest::SoundManager* sound_manager()
{
    // Null when there is no application, which makes play_sound return 0.
    return Zest::gZestAppBase != nullptr ? Zest::gZestAppBase->mSoundManager : nullptr;
}

void release_finished_sounds()
{
    auto& instances = sound_instances();
    for (auto entry = instances.begin(); entry != instances.end();) {
        if (entry->second->IsPlaying()) {
            ++entry;
            continue;
        }
        // Released before the entry goes, since the map holds the only reference this code keeps.
        entry->second->Release();
        entry = instances.erase(entry);
    }
}

// Lexically: no leading separator or drive, and no ".." above the start.
bool stays_in_working_folder(std::string_view path)
{
    if (path.empty())
        return true;
    // A leading separator, or a drive such as "C:", makes the path absolute.
    if (is_path_separator(path.front()) || (path.size() >= 2 && path[1] == ':'))
        return false;
    // Depth counts folders entered: "a/../b" goes 1, 0, 1 and passes; "a/../../b" reaches -1 at
    // the second ".." and fails.
    int depth = 0;
    while (!path.empty()) {
        const std::size_t end = path.find_first_of("\\/");
        const std::string_view component = path.substr(0, end);
        // The last component has no separator after it, so the whole rest is dropped.
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
        if (component == "..") {
            if (--depth < 0)
                return false;
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
    }
    return true;
}

// The placeholder: 22050 Hz, 16-bit mono, two silent samples; numbers little-endian.
constexpr unsigned char silent_wav[50] = {
    'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E',  // RIFF size: the length less 8
    'f', 'm', 't', ' ', 18, 0, 0, 0,                      // a format of 18 bytes:
    1, 0, 1, 0,                                           // PCM, one channel,
    0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0,                   // 22050 frames, 44100 bytes a second,
    2, 0, 16, 0, 0, 0,                                    // 2-byte frames of 16 bits, no extra bytes
    'd', 'a', 't', 'a', 4, 0, 0, 0, 0, 0, 0, 0,           // two samples of 0
};

} // namespace

void to_backslash_path(std::string& path)
{
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
}

std::string path_without_extension(const std::string& path)
{
    const PathParts parts = split_path(path);
    // A folder "sfx" and a name "hit" give "sfx\hit"; with no folder the result is the bare name.
    std::string result(parts.folder);
    if (!result.empty())
        result += '\\';
    result += parts.name;
    return result;
}

bool write_silent_wav(const std::string& path)
{
    if (!stays_in_working_folder(path)) {
        // Remembers each refused path so it is logged only once; the set grows with every distinct
        // refused path.
        static std::set<std::string> refused;
        if (refused.insert(path).second)
            s_log_warning << path << ": no placeholder sound outside the working folder" << std::endl;
        return false;
    }
    create_path_folders(path.c_str());
    int error = 0;
    // CreateNew leaves an existing file alone; the path is converted from CP1251 to UTF-8 for the
    // file system.
    const platform::fs::Handle file = platform::fs::open(
        cp1251_to_utf8(path), {platform::fs::Access::Write, platform::fs::Creation::CreateNew, false}, error);
    if (file == platform::fs::invalid_handle)
        return false;
    // Success only when every byte of the placeholder was written.
    const bool written = platform::fs::write(file, silent_wav, sizeof silent_wav, error) ==
                         static_cast<std::int64_t>(sizeof silent_wav);
    // Closed whether or not the write succeeded.
    platform::fs::close(file, error);
    return written;
}

std::int32_t play_sound(const std::string& name, bool looping)
{
    Zest::SoundManager* manager = sound_manager();
    if (manager == nullptr)
        return 0;
    std::string path = name;
    to_backslash_path(path);
    // Finished sounds are released first, so only the new instance can be taken for this call.
    release_finished_sounds();

    const std::string base = path_without_extension(path);
    const int id = manager->FindSoundId(base);
    // -1 means the manager has no such sound: a placeholder is written and nothing plays.
    if (id == -1) {
        write_silent_wav(base + ".wav");
        return 0;
    }
    Zest::SoundInstance* instance = manager->AcquireSoundInstance(id);
    // No handle is taken when no instance is available, so the counter moves only for sounds that
    // play.
    if (instance == nullptr)
        return 0;
    const std::int32_t handle = take_sound_handle();
    instance->Play(looping, false);
    auto& instances = sound_instances();
    // After the counter wraps, a looping sound may still hold this handle; its instance is
    // released and replaced.
    const auto old = instances.find(handle);
    if (old != instances.end() && old->second != instance)
        old->second->Release();
    instances[handle] = instance;
    return handle;
}

void stop_sound(std::int32_t handle)
{
    auto& instances = sound_instances();
    const auto entry = instances.find(handle);
    if (entry == instances.end())
        return;
    entry->second->Stop();
    // Stopped before release, so a looping sound ends now.
    entry->second->Release();
    instances.erase(entry);
}

void release_sound_handles()
{
    for (const auto& [handle, instance] : sound_instances())
        instance->Release();
    // Cleared after the loop, since erasing while iterating would invalidate the loop.
    sound_instances().clear();
}

void set_sound_volume(std::int32_t percent)
{
    // 50 percent becomes 0.5; the percent is passed on without limits.
    if (Zest::gZestAppBase != nullptr)
        Zest::gZestAppBase->SetSfxVolume(percent * 0.01);
}

void set_music_volume(std::int32_t percent)
{
    if (Zest::gZestAppBase != nullptr)
        Zest::gZestAppBase->SetMusicVolume(percent * 0.01);
}

} // namespace velko::fenwix

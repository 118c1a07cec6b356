// The registry values: the settings file under the registry key, seen through the recording (a
// recorded run's outcomes are written into the demo, a played one answers with them), and the
// framework's own settings.
#include "framework/app/ZestAppBase.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/Encoding.h"
#include "framework/app/SettingsStore.h"

namespace Zest {

static_assert(ZestAppBase::kRegString == kSettingsString && ZestAppBase::kRegDword == kSettingsDword);

namespace {

// The value into the caller's buffer, as the registry answers: the type always; the size needed;
// the bytes only when they fit (false otherwise). No buffer asks for the size only.
bool AnswerRead(const SettingsValue& value, std::uint32_t& type, std::uint8_t* data, std::uint32_t& size)
{
    type = value.mType;
    const auto needed = static_cast<std::uint32_t>(value.mData.size());
    const bool fits = needed <= size;
    if (data != nullptr && fits && needed > 0)
        std::memcpy(data, value.mData.data(), needed);
    size = needed;
    return data == nullptr || fits;
}

// trunc(volume x 100), kept within the numbers a value holds.
std::int32_t VolumePercent(double volume)
{
    const double percent = std::trunc(volume * 100);
    if (!(percent > -2147483648.0))
        return percent < 0 ? INT32_MIN : 0;
    return percent < 2147483647.0 ? static_cast<std::int32_t>(percent) : INT32_MAX;
}

std::uint32_t DwordOf(const std::uint8_t bytes[4])
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

} // namespace

bool ZestAppBase::RegistryRead(const std::string& name, std::uint32_t& type, std::uint8_t* data,
                               std::uint32_t& size, RegistryRoot root)
{
    // Without a key there is nothing to read, in a recording or a replay either.
    if (!SettingsStore::IsSafeKey(mRegistryKey))
        return false;
    if (mPlayingDemo) {
        if (mManualShutdown)
            return false;
        return DemoReplayRegistryRead(type, data, size);
    }
    // There is no machine-wide store: only the user's settings exist.
    SettingsValue value;
    const bool found = root == RegistryRoot::CurrentUser && SettingsStore(mRegistryKey).Read(name, value);
    if (mRecordingDemo)
        DemoRecordRegistryRead(found, value.mType, value.mData.data(), static_cast<std::uint32_t>(value.mData.size()));
    return found && AnswerRead(value, type, data, size);
}

bool ZestAppBase::RegistryWrite(const std::string& name, std::uint32_t type, const std::uint8_t* data,
                                std::uint32_t size)
{
    if (!SettingsStore::IsSafeKey(mRegistryKey))
        return false;
    if (mPlayingDemo) {
        // A played run leaves the stored settings alone.
        if (mManualShutdown)
            return true;
        return DemoReplayRegistryWrite();
    }
    const bool written = RegistryWriteDirect(name, type, data, size);
    if (mRecordingDemo)
        DemoRecordRegistryWrite(written);
    return written;
}

bool ZestAppBase::RegistryReadDirect(const std::string& name, std::uint32_t& type, std::uint8_t* data,
                                     std::uint32_t& size)
{
    SettingsValue value;
    return SettingsStore(mRegistryKey).Read(name, value) && AnswerRead(value, type, data, size);
}

bool ZestAppBase::RegistryWriteDirect(const std::string& name, std::uint32_t type, const std::uint8_t* data,
                                      std::uint32_t size)
{
    if (data == nullptr && size > 0)
        return false;
    SettingsValue value;
    value.mType = type;
    if (size > 0)
        value.mData.assign(data, data + size);
    return SettingsStore(mRegistryKey).Write(name, value);
}

bool ZestAppBase::RegistryWriteString(const std::string& name, const std::string& text)
{
    return RegistryWrite(name, kRegString, reinterpret_cast<const std::uint8_t*>(text.data()),
                         static_cast<std::uint32_t>(text.size()));
}

bool ZestAppBase::RegistryEraseValue(const std::u16string& name)
{
    return SettingsStore(mRegistryKey).Erase(velko::utf16_to_cp1251(name));
}

bool ZestAppBase::RegistryReadBoolean(const std::string& name, bool& value)
{
    std::uint32_t type = 0;
    std::uint8_t bytes[4] = {};
    std::uint32_t size = sizeof bytes;
    if (!RegistryRead(name, type, bytes, size) || type != kRegDword || size != sizeof bytes)
        return false;
    value = DwordOf(bytes) != 0;
    return true;
}

void ZestAppBase::ReadSettings()
{
    mSettingsRead = true;
    const std::u16string key = GetString("RegistryKey", std::u16string());
    if (!key.empty())
        mRegistryKey = velko::utf16_to_cp1251(key);
    if (mRegistryKey.empty())
        return;

    // Each number found is applied at once; values of another type are ignored.
    const auto readNumber = [this](const char* name, auto apply) {
        std::uint32_t type = 0;
        std::uint8_t bytes[4] = {};
        std::uint32_t size = sizeof bytes;
        if (RegistryRead(name, type, bytes, size) && type == kRegDword && size == sizeof bytes)
            apply(static_cast<std::int32_t>(DwordOf(bytes)));
    };
    readNumber("MusicVolume", [this](std::int32_t value) { mMusicVolume = value * 0.01; });
    readNumber("SfxVolume", [this](std::int32_t value) { mSfxVolume = value * 0.01; });
    readNumber("Muted", [this](std::int32_t value) { mMuteCount = value; });
    readNumber("ScreenMode", [this](std::int32_t value) { mWantWindowed = value == 0; });
    readNumber("PreferredX", [this](std::int32_t value) { mPreferredX = value; });
    readNumber("PreferredY", [this](std::int32_t value) { mPreferredY = value; });
    readNumber("CustomCursors", [this](std::int32_t value) { EnableCustomCursors(value != 0); });
    readNumber("WaitForVSync", [this](std::int32_t value) { mWindowedVSync = value != 0; });
    // Read for the recording only: a run that was cut short left it at 1.
    readNumber("InProgress", [](std::int32_t) {});

    // Several screensavers may run at once; none of them marks the run.
    if (!mIsScreensaver) {
        const std::uint8_t running[4] = {1, 0, 0, 0};
        RegistryWrite("InProgress", kRegDword, running, sizeof running);
    }
}

void ZestAppBase::WriteSettings()
{
    const auto writeNumber = [this](const char* name, std::int32_t number) {
        const auto value = static_cast<std::uint32_t>(number);
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        RegistryWrite(name, kRegDword, bytes, sizeof bytes);
    };
    writeNumber("MusicVolume", VolumePercent(mMusicVolume));
    writeNumber("SfxVolume", VolumePercent(mSfxVolume));
    // Only the user's own mutes are kept: the automatic ones belong to this run's focus.
    writeNumber("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
    writeNumber("ScreenMode", mIsWindowed ? 0 : 1);
    writeNumber("PreferredX", mPreferredX);
    writeNumber("PreferredY", mPreferredY);
    writeNumber("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
    writeNumber("InProgress", 0);
    writeNumber("WaitForVSync", mWindowedVSync ? 1 : 0);
}

} // namespace Zest

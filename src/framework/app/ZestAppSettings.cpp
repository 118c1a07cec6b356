// The settings store. No key is set yet, so every read answers false and every write stores nothing.
#include "framework/app/ZestAppBase.h"

namespace Zest {

bool ZestAppBase::RegistryRead(const std::string& name, std::uint32_t& type, std::uint8_t* data,
                               std::uint32_t& size, RegistryRoot root)
{
    (void)name;
    (void)type;
    (void)data;
    (void)size;
    (void)root;
    return false;
}

bool ZestAppBase::RegistryWrite(const std::string& name, std::uint32_t type, const std::uint8_t* data,
                                std::uint32_t size)
{
    (void)name;
    (void)type;
    (void)data;
    (void)size;
    return false;
}

bool ZestAppBase::RegistryReadDirect(const std::string& name, std::uint32_t& type, std::uint8_t* data,
                                     std::uint32_t& size)
{
    (void)name;
    (void)type;
    (void)data;
    (void)size;
    return false;
}

bool ZestAppBase::RegistryWriteDirect(const std::string& name, std::uint32_t type, const std::uint8_t* data,
                                      std::uint32_t size)
{
    (void)name;
    (void)type;
    (void)data;
    (void)size;
    return false;
}

bool ZestAppBase::RegistryWriteString(const std::string& name, const std::string& text)
{
    return RegistryWrite(name, kRegString, reinterpret_cast<const std::uint8_t*>(text.data()),
                         static_cast<std::uint32_t>(text.size()));
}

bool ZestAppBase::RegistryEraseValue(const std::u16string& name)
{
    (void)name;
    return false;
}

bool ZestAppBase::RegistryReadBoolean(const std::string& name, bool& value)
{
    std::uint32_t type = 0;
    std::uint8_t bytes[4] = {};
    std::uint32_t size = sizeof bytes;
    if (!RegistryRead(name, type, bytes, size) || type != kRegDword || size != sizeof bytes)
        return false;
    value = (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0;
    return true;
}

void ZestAppBase::ReadSettings()
{
    mSettingsRead = true;
}

void ZestAppBase::WriteSettings()
{
}

} // namespace Zest

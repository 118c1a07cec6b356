// The render devices: the software one drawn and read back, and the recording double's contract.
#include <gtest/gtest.h>

#include "platform/RenderDevice.h"
#include "support/RecordingRenderDevice.h"

namespace {

using test_support::RecordingRenderDevice;

TEST(RecordingRenderDevice, RecordsAndFailsAsAsked)
{
    RecordingRenderDevice device;
    platform::RenderTexture* texture = device.create_texture(4, 2, platform::TextureFormat::RGB565);
    ASSERT_NE(texture, nullptr);
    device.fail(RecordingRenderDevice::Kind::UpdateTexture, "lost");
    std::uint16_t texels[8] = {};
    EXPECT_FALSE(device.update_texture(texture, texels, 8));
    EXPECT_EQ(device.error(), "lost");
    EXPECT_TRUE(device.update_texture(texture, texels, 8));
    EXPECT_EQ(device.count(RecordingRenderDevice::Kind::UpdateTexture), 2u);
    EXPECT_EQ(device.texture(texture)->uploads, 1);
}

} // namespace

#include "logic/level/Planes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/FileBuf.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "logic/StreamBytes.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using namespace logic_bytes;
using velko::MemBuf;
using velko::game::logic::Plane;
using velko::game::logic::Planes;
namespace io = velko::io;

std::shared_ptr<Plane> plane_at(float x, float y, float width, float height)
{
    return std::make_shared<Plane>(Plane::Point{x, y}, Plane::Point{width, height});
}

std::vector<float> xs(const Planes& planes)
{
    std::vector<float> result;
    for (const auto& plane : planes)
        result.push_back(plane->x());
    return result;
}

TEST(Planes, ScrollMovesTheFirstPlaneWithinTheScreenAndTheOthersInProportion)
{
    struct Case {
        const char* what;
        float first_x;
        float first_width;
        float amount;
        std::vector<float> expected_x;  // first, 1536 wide, 1024 wide, 800 wide
    };
    // The other planes all start at x = 10: a 1536 plane has half the first's excess when that is
    // 2048 wide, a plane as wide as the screen never moves, a narrower one moves the other way.
    const Case cases[] = {
        {"clamped at the right end", -512, 2048, 600, {-1024, 10 - 256, 10, 10 + 0.21875f * 512}},
        {"clamped at the left end", -512, 2048, -1000, {0, 10 + 256, 10, 10 - 0.21875f * 512}},
        {"free step", -512, 2048, 100, {-612, 10 - 50, 10, 10 + 0.21875f * 100}},
        {"no step", -512, 2048, 0, {-512, 10, 10, 10}},
        {"already at the end", -1024, 2048, 50, {-1024, 10, 10, 10}},
        // A first plane narrower than the screen is held at its right edge; the others move against
        // the sign of their excess (factors -2 and 0.875 for a 768 first plane).
        {"narrow first plane forward", 0, 768, 100, {256, 10 - 512, 10, 10 + 224}},
        {"narrow first plane back", 0, 768, -100, {256, 10 - 512, 10, 10 + 224}},
        {"narrow first plane held", 224, 800, 5000, {224, 10, 10, 10}},
        {"narrow first plane held back", 224, 800, -5000, {224, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Planes planes;
        planes.push_back(plane_at(c.first_x, 7, c.first_width, 768));
        planes.push_back(plane_at(10, 3, 1536, 768));
        planes.push_back(plane_at(10, 3, 1024, 768));
        planes.push_back(plane_at(10, 3, 800, 768));
        planes.scroll(c.amount, 1024);
        EXPECT_EQ(xs(planes), c.expected_x);
        // Vertical positions never change.
        EXPECT_EQ(planes.at(0)->y(), 7);
        for (std::size_t i = 1; i < planes.size(); ++i)
            EXPECT_EQ(planes.at(i)->y(), 3);
    }
}

TEST(Planes, AFirstPlaneAsWideAsTheScreenKeepsTheOthersInPlace)
{
    Planes planes;
    planes.push_back(plane_at(0, 0, 1024, 768));
    planes.push_back(plane_at(-100, 0, 1400, 768));
    planes.push_back(plane_at(50, 0, 800, 768));
    for (float amount : {300.0f, -300.0f, 0.0f}) {
        SCOPED_TRACE(amount);
        planes.scroll(amount, 1024);
        EXPECT_EQ(xs(planes), (std::vector<float>{0, -100, 50}));
        for (const auto& plane : planes)
            EXPECT_FALSE(std::isnan(plane->x()) || std::isnan(plane->y()));
    }
}

TEST(Planes, ScrollReadsTheScreenWidthFromTheConfiguration)
{
    velko::ConfigStore& config = velko::app_config();
    const std::optional<std::string> before =
        config.exists("screen/@lx") ? std::optional<std::string>(config.get("screen/@lx")) : std::nullopt;

    config.set("screen/@lx", 800);
    Planes planes;
    planes.push_back(plane_at(0, 0, 1600, 600));
    planes.push_back(plane_at(0, 0, 1200, 600));
    planes.scroll(1000);
    // The first plane stops at 800 - 1600; the second covers half the first's excess.
    EXPECT_EQ(xs(planes), (std::vector<float>{-800, -400}));

    config.set("screen/@lx", before.value_or("1024"));
}

TEST(Planes, ScrollOfNoPlanesDoesNothing)
{
    Planes planes;
    planes.scroll(100, 1024);
    planes.scroll(100);
    EXPECT_TRUE(planes.empty());
}

TEST(Planes, AtAnswersNoneAtOrPastTheEnd)
{
    Planes planes;
    EXPECT_EQ(planes.at(0), nullptr);
    const auto first = plane_at(0, 0, 10, 10);
    const auto second = plane_at(1, 0, 10, 10);
    planes.push_back(first);
    planes.push_back(second);
    EXPECT_EQ(planes.at(0), first);
    EXPECT_EQ(planes.at(1), second);
    EXPECT_EQ(planes.at(2), nullptr);
    EXPECT_EQ(planes.at(static_cast<std::size_t>(-1)), nullptr);
    planes.clear();
    EXPECT_EQ(planes.at(0), nullptr);
}

TEST(Planes, ANullPlaneIsRefused)
{
    Planes planes;
    EXPECT_THROW(planes.push_back(nullptr), std::logic_error);
    EXPECT_TRUE(planes.empty());
}

TEST(Plane, LocalAndScreenPoints)
{
    const Plane plane({-188.5f, 12}, {1400, 768});
    EXPECT_EQ(plane.to_screen({200, 30}), (Plane::Point{11.5f, 42}));
    EXPECT_EQ(plane.to_local({11.5f, 42}), (Plane::Point{200, 30}));
    for (const Plane::Point point : {Plane::Point{0, 0}, Plane::Point{1399.25f, -3}, Plane::Point{-7, 767.5f}})
        EXPECT_EQ(plane.to_local(plane.to_screen(point)), point);

    const Plane made;
    EXPECT_EQ(made.position(), (Plane::Point{0, 0}));
    EXPECT_EQ(made.dimensions(), (Plane::Point{0, 0}));
}

TEST(Plane, StreamFormAndTruncation)
{
    const Plane plane({-188, 0.5f}, {1400, 768});
    const std::string expected = u8(0) + floats({-188, 0.5f, 1400, 768});
    Output output;
    plane.write(output.out);
    EXPECT_EQ(output.bytes(), expected);

    Plane read;
    Input input(u8(9) + floats({-188, 0.5f, 1400, 768}));  // the version is not checked
    read.read(input.in);
    EXPECT_TRUE(input.in.usable());
    EXPECT_EQ(read, plane);

    // A cut-short plane keeps its values.
    Plane kept({1, 2}, {3, 4});
    Input cut(expected.substr(0, 12));
    cut.in.exceptions(0);
    kept.read(cut.in);
    EXPECT_FALSE(cut.in.usable());
    EXPECT_EQ(kept, Plane({1, 2}, {3, 4}));
}

class PlanesStream : public ::testing::Test {
protected:
    // Two planes, the first held twice.
    PlanesStream()
    {
        planes.push_back(shared);
        planes.push_back(plane_at(-188, 0, 1400, 768));
        planes.push_back(shared);
    }

    // The stream's bytes; the planes' own record starts at header_length.
    std::string written(const Planes& source)
    {
        MemBuf buffer;
        io::OStream out(&buffer);
        header_length = static_cast<std::size_t>(out.header_length());
        source.write(out);
        EXPECT_TRUE(out.good());
        return std::string(buffer.data(), buffer.size());
    }

    // Reads with the stream's exceptions off; answers whether the stream stayed usable.
    bool read_back(const std::string& bytes, Planes& target)
    {
        MemBuf buffer;
        buffer.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        io::IStream in(&buffer);
        in.exceptions(0);
        target.read(in);
        return in.usable();
    }

    std::shared_ptr<Plane> shared = plane_at(0, 0, 1024, 768);
    Planes planes;
    std::size_t header_length = 0;
};

TEST_F(PlanesStream, ASharedPlaneIsWrittenOnceAndReadAsOne)
{
    const std::string bytes = written(planes);
    ASSERT_GE(bytes.size(), 5u);
    // The object stream begins with its own header; the planes' version byte and count follow it.
    const std::string class_name = str("class velko::game::logic::Plane");
    ASSERT_NE(bytes.find(class_name), std::string::npos);
    EXPECT_EQ(bytes.find(class_name, bytes.find(class_name) + 1), std::string::npos);
    EXPECT_NE(bytes.find(u8(0) + floats({0, 0, 1024, 768})), std::string::npos);
    EXPECT_NE(bytes.find(u8(0) + floats({-188, 0, 1400, 768})), std::string::npos);

    Planes read;
    read.push_back(plane_at(5, 5, 5, 5));  // replaced
    ASSERT_TRUE(read_back(bytes, read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read.at(0), read.at(2));
    EXPECT_NE(read.at(0), read.at(1));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(*read.at(i), *planes.at(i)) << i;
    EXPECT_EQ(written(read), bytes);
}

TEST_F(PlanesStream, TheCountMarkerAnnouncesTheRealCount)
{
    const std::string bytes = written(planes);
    const std::string count = u8(0) + u32(3);
    ASSERT_EQ(bytes.substr(header_length, count.size()), count);
    std::string marked = bytes;
    marked.replace(header_length, count.size(), u8(0) + i32(-2) + u32(3));
    Planes read;
    ASSERT_TRUE(read_back(marked, read));
    EXPECT_EQ(read.size(), 3u);
    EXPECT_EQ(read.at(0), read.at(2));
}

TEST_F(PlanesStream, ACutShortListKeepsThePlanesReadBeforeTheFailure)
{
    const std::string bytes = written(planes);
    Planes read;
    // One byte short: the third reference (back to the first plane) is cut.
    const std::size_t cut = bytes.size() - 1;
    EXPECT_FALSE(read_back(bytes.substr(0, cut), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(*read.at(1), *planes.at(1));

    // A count far beyond what the stream holds fails without making room for it.
    std::string huge = bytes;
    huge.replace(header_length, 5, u8(0) + u32(0x7FFFFFFF));
    EXPECT_FALSE(read_back(huge, read));
    EXPECT_EQ(read.size(), 3u);
    EXPECT_LT(read.planes().capacity(), 1000u);
}

TEST_F(PlanesStream, ANullPlaneFailsTheStream)
{
    Planes one;
    one.push_back(shared);
    const std::string bytes = written(one);
    ASSERT_EQ(bytes.substr(header_length, 5), u8(0) + u32(1));
    // The same header and count, then a null reference (null key, null counter block).
    const std::string with_null = bytes.substr(0, header_length) + u8(0) + u32(1) + u32(0) + u32(0);
    Planes read;
    EXPECT_FALSE(read_back(with_null, read));
    EXPECT_TRUE(read.empty());
}

} } // namespace

// The frame table file of an animation picture ("_anim.dat"): what reads is written again by the
// generator's writer and must read back the same.
#include "FuzzTarget.h"
#include "fenwix/AnimationData.h"

namespace {

using velko::fenwix::AnimationOptimizedData;

// Loads the input as a frame file and checks that the count agrees with the frames and stays
// within the input's size. It then writes the frames and frame size back through anim_file_bytes
// and loads that file, which must give the same frames and size.
fuzz::Outcome read_frames(fuzz::Input input)
{
    const std::string path = fuzz::write_file("sparkle_anim.dat", input.view());
    AnimationOptimizedData data;
    fuzz::check(data.load(path), "an existing frame file did not open");
    fuzz::check(data.frame_count() == static_cast<std::int32_t>(data.frames().size()), "the count is not the frames'");
    fuzz::check(data.frames().size() <= input.size, "more frames than the file has bytes");
    (void)data.frame(static_cast<std::uint32_t>(data.frames().size()));

    const std::string again = fuzz::write_file("again_anim.dat",
                                               velko::fenwix::anim_file_bytes(data.frames(), data.frame_size()));
    AnimationOptimizedData second;
    fuzz::check(second.load(again), "a frame file written did not open");
    fuzz::check(second.frames() == data.frames() && second.frame_size() == data.frame_size(),
                "a frame file written reads back otherwise");
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    // Besides the demo's own table, one seed is built by the writer itself: two frames of six
    // values each and a frame size of 16 x 16.
    return {fuzz::file_seed("sparkle_anim.dat", from.demo + "data/images/sparkle_anim.dat"),
            {"marked.dat", velko::fenwix::anim_file_bytes({{1, 2, 0, 0, 10, 12}, {0, 0, 10, 0, 16, 5}}, {16, 16}, true)}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_frames)
SEEKSCAPE_FUZZ_SEEDS(seeds)

// One room frame on the software path against a plain compositor: the draw list of a frame of the
// demo's parlour as the game drew it (bench/frames/parlour.txt: backdrop, clouds, rain, objects and
// their shadows, the panel, the interface's buttons and their text; 81 draws), replayed
// - "Frame/Ours": through the display images' own drawing onto a 1024 x 768 XRGB8888 display image,
//   the screen image of the game's software path; before timing, the frame drawn is checked against
//   the checksum the game's frame had;
// - "Frame/Pixman": through pixman compositing the same list onto an x8r8g8b8 picture of the same
//   size: the premultiplied pictures OVER the screen, a draw with a colour through a solid mask of it
//   (component alpha), sub-pixel and rotated draws with the BILINEAR filter and their transform,
//   clipped alike.
// Both report items (the source pixels the list draws) per second, so the throughput ratio is ours
// over the compositor's. Target: ours at least as fast (ratio >= 1.0).
//
// The list is made by the developer tool record_frame (tests/replay/RecordFrame.cpp), which replays
// the recorded session of chapter 0 up to its "parlour" marker and notes the next frame's draws:
//   ninja record_frame
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build/tests/replay/record_frame build/demo
//       /tmp/record-frame tests/replay/chapter0.txt parlour bench/frames/parlour.txt
// Pictures are named by their path in the built demo; the few the game made itself (object pictures
// after their colour pass, text) are PNG files beside the list (bench/frames/parlour/).
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchImages.h"
#include "BenchMain.h"
#include "framework/display/DDImage.h"
#include "framework/display/MemoryImage.h"

namespace {

namespace fs = std::filesystem;

// FNV-1a 64 of the words' little-endian bytes, as the game's frames are checked.
std::uint64_t Checksum(const std::uint32_t* words, std::size_t count)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < count; ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (words[i] >> shift) & 0xFF;
            hash *= 1099511628211ull;
        }
    return hash;
}

std::uint64_t Hex(const std::string& text)
{
    return std::stoull(text, nullptr, 16);
}

// ---- The list ----

struct Picture {
    std::string mName;
    std::string mKind; // "memory" or "display"
    bool mVolatile = false;
    bool mPalettised = false;
    std::uint64_t mChecksum = 0;
};

enum class Kind { kBlit, kBlitF, kRotated, kStretch };

constexpr unsigned KindBit(Kind kind)
{
    return 1u << unsigned(kind);
}
constexpr unsigned kAllKinds = 0xFu;

struct Draw {
    Kind mKind = Kind::kBlit;
    int mPicture = 0;
    float mX = 0, mY = 0;        // blit, blitf, rotated
    Zest::Rect mDest;            // stretch
    Zest::Rect mSource;
    Zest::Rect mClip;            // blitf, rotated, stretch
    Zest::Color mColor;
    int mMode = 0;
    double mAngle = 0;           // rotated
    float mCentreX = 0, mCentreY = 0;
    bool mNearest = false;       // stretch
};

struct FrameList {
    int mWidth = 0, mHeight = 0;
    std::vector<Picture> mPictures;
    std::vector<Draw> mDraws;
    std::uint64_t mFrame = 0;
};

Zest::Rect ReadRect(std::istream& in)
{
    Zest::Rect r;
    in >> r.mX >> r.mY >> r.mWidth >> r.mHeight;
    return r;
}

Zest::Color ReadColour(std::istream& in)
{
    int r = 0, g = 0, b = 0, a = 0;
    in >> r >> g >> b >> a;
    return Zest::Color(r, g, b, a);
}

// Hexadecimal floating point, as written.
double ReadExact(std::istream& in)
{
    std::string word;
    in >> word;
    return std::strtod(word.c_str(), nullptr);
}

FrameList ReadList(const fs::path& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error(path.string() + ": cannot be read");
    FrameList list;
    int number = 0;
    for (std::string text; std::getline(file, text);) {
        ++number;
        std::istringstream in(text);
        std::string word;
        in >> word;
        const auto picture = [&] {
            std::string name;
            in >> name;
            for (std::size_t i = 0; i < list.mPictures.size(); ++i)
                if (list.mPictures[i].mName == name)
                    return int(i);
            throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": no picture " + name);
        };
        Draw d;
        if (word == "screen") {
            int bits = 0;
            in >> list.mWidth >> list.mHeight >> bits;
            if (bits != 32)
                throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": not a 32-bit screen");
            continue;
        } else if (word == "picture") {
            Picture p;
            std::string sum;
            int isVolatile = 0, palettised = 0;
            in >> p.mName >> p.mKind >> isVolatile >> palettised >> sum;
            p.mVolatile = isVolatile != 0;
            p.mPalettised = palettised != 0;
            p.mChecksum = Hex(sum);
            list.mPictures.push_back(p);
            continue;
        } else if (word == "frame") {
            std::string sum;
            in >> sum;
            list.mFrame = Hex(sum);
            continue;
        } else if (word == "blit") {
            d.mKind = Kind::kBlit;
            d.mPicture = picture();
            int x = 0, y = 0;
            in >> x >> y;
            d.mX = float(x);
            d.mY = float(y);
            d.mSource = ReadRect(in);
            d.mColor = ReadColour(in);
            in >> d.mMode;
        } else if (word == "blitf" || word == "rotated") {
            // A turned draw is a sub-pixel one followed by its angle and turning centre.
            const bool rotated = word == "rotated";
            d.mKind = rotated ? Kind::kRotated : Kind::kBlitF;
            d.mPicture = picture();
            d.mX = float(ReadExact(in));
            d.mY = float(ReadExact(in));
            d.mSource = ReadRect(in);
            d.mClip = ReadRect(in);
            d.mColor = ReadColour(in);
            in >> d.mMode;
            if (rotated) {
                d.mAngle = ReadExact(in);
                d.mCentreX = float(ReadExact(in));
                d.mCentreY = float(ReadExact(in));
            }
        } else if (word == "stretch") {
            d.mKind = Kind::kStretch;
            d.mPicture = picture();
            d.mDest = ReadRect(in);
            d.mSource = ReadRect(in);
            d.mClip = ReadRect(in);
            d.mColor = ReadColour(in);
            int nearest = 0;
            in >> d.mMode >> nearest;
            d.mNearest = nearest != 0;
        } else {
            throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": unknown draw " + word);
        }
        if (!in || d.mMode != 0)
            throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": cannot be read");
        list.mDraws.push_back(d);
    }
    if (list.mWidth <= 0 || list.mDraws.empty() || list.mFrame == 0)
        throw std::runtime_error(path.string() + ": no screen, draws or frame");
    return list;
}

// ---- Ours ----

// The screen, and the pictures held as the game held them.
class OurFrame {
public:
    explicit OurFrame(const FrameList& list)
        : mList(list),
          mScreen(platform::PixelFormat::Xrgb8888(), list.mWidth, list.mHeight,
                  std::vector<std::uint32_t>(std::size_t(list.mWidth) * std::size_t(list.mHeight), 0xFF000000u))
    {
        Zest::ZestAppBase& app = mScreen.App();
        for (const Picture& p : list.mPictures) {
            const std::string path =
                p.mName[0] == '@' ? (fs::path(SEEKSCAPE_BENCH_FRAMES_DIR) / "parlour" / p.mName.substr(1)).string()
                                  : p.mName;
            std::unique_ptr<Zest::DDImage> loaded(app.LoadDDImage(path, false));
            if (loaded == nullptr || loaded->GetBits() == nullptr)
                throw std::runtime_error(path + ": cannot be loaded");
            const std::uint32_t* bits = loaded->GetBits();
            const std::size_t count = std::size_t(loaded->mWidth) * std::size_t(loaded->mHeight);
            if (Checksum(bits, count) != p.mChecksum)
                throw std::runtime_error(path + ": not the picture the game drew");
            std::unique_ptr<Zest::MemoryImage> image;
            if (p.mKind == "memory") {
                image = std::make_unique<Zest::MemoryImage>(&app);
                image->SetBits(bits, loaded->mWidth, loaded->mHeight, false);
                image->mFilePath = loaded->mFilePath;
            } else {
                image.reset(app.LoadDDImage(path, false));
            }
            image->mVolatile = p.mVolatile;
            // (Read no pixels of it after this: that would undo the palette.)
            if (p.mPalettised && !image->Palettize())
                throw std::runtime_error(path + ": cannot be palettised");
            mPixels.emplace_back(bits, bits + count);
            mSizes.emplace_back(loaded->mWidth, loaded->mHeight);
            mPictures.push_back(std::move(image));
        }
    }

    // The pictures' ARGB pixels and sizes, in the list's order.
    const std::vector<std::vector<std::uint32_t>>& Pixels() const { return mPixels; }
    const std::vector<std::pair<int, int>>& Sizes() const { return mSizes; }
    ~OurFrame() { mPictures.clear(); }

    void Draw(unsigned kinds = kAllKinds)
    {
        Zest::DDImage& screen = mScreen.Image();
        for (const auto& d : mList.mDraws) {
            if ((kinds & KindBit(d.mKind)) == 0)
                continue;
            Zest::Image* picture = mPictures[std::size_t(d.mPicture)].get();
            switch (d.mKind) {
            case Kind::kBlit:
                screen.BlitImage(picture, int(d.mX), int(d.mY), d.mSource, d.mColor, d.mMode);
                break;
            case Kind::kBlitF:
                screen.BlitImageF(picture, d.mX, d.mY, d.mSource, d.mClip, d.mColor, d.mMode);
                break;
            case Kind::kRotated:
                screen.BlitImageRotated(picture, d.mX, d.mY, d.mSource, d.mClip, d.mColor, d.mMode, d.mAngle,
                                        d.mCentreX, d.mCentreY);
                break;
            case Kind::kStretch:
                screen.BlitImageStretched(picture, d.mDest, d.mSource, d.mClip, d.mColor, d.mMode, d.mNearest);
                break;
            }
        }
    }

    // The frame's checksum as the game's frames are read: the screen image's pixels.
    std::uint64_t FrameChecksum()
    {
        Zest::DDImage& screen = mScreen.Image();
        return Checksum(screen.GetBits(), std::size_t(screen.mWidth) * std::size_t(screen.mHeight));
    }

private:
    const FrameList& mList;
    bench::DisplayScreen mScreen;
    std::vector<std::unique_ptr<Zest::MemoryImage>> mPictures;
    std::vector<std::vector<std::uint32_t>> mPixels;
    std::vector<std::pair<int, int>> mSizes;
};

// ---- pixman ----

class PixmanFrame {
public:
    explicit PixmanFrame(const FrameList& list, const std::vector<std::vector<std::uint32_t>>& pictures,
                         const std::vector<std::pair<int, int>>& sizes)
        : mList(list), mScreenPixels(std::size_t(list.mWidth) * std::size_t(list.mHeight), 0xFF000000u)
    {
        mScreen = pixman_image_create_bits(PIXMAN_x8r8g8b8, list.mWidth, list.mHeight, mScreenPixels.data(),
                                           list.mWidth * 4);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            mPixels.push_back(bench::Premultiplied(pictures[i]));
            mPictures.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, sizes[i].first, sizes[i].second,
                                                         mPixels.back().data(), sizes[i].first * 4));
        }
        // A transformed copy of each picture for the sub-pixel and rotated draws: a transform and a
        // filter belong to the picture.
        for (const auto& d : list.mDraws) {
            pixman_image_t* source = mPictures[std::size_t(d.mPicture)];
            if (d.mKind == Kind::kBlitF || d.mKind == Kind::kRotated) {
                pixman_image_t* turned = pixman_image_create_bits(
                    PIXMAN_a8r8g8b8, pixman_image_get_width(source), pixman_image_get_height(source),
                    pixman_image_get_data(source), pixman_image_get_stride(source));
                // Screen point p samples the source at centre + R(-angle) (p - (x, y) - centre).
                const double c = std::cos(d.mAngle), s = std::sin(d.mAngle);
                const double cx = d.mCentreX, cy = d.mCentreY;
                const double x0 = double(d.mX) + cx, y0 = double(d.mY) + cy;
                pixman_transform_t t;
                pixman_transform_init_identity(&t);
                t.matrix[0][0] = pixman_double_to_fixed(c);
                t.matrix[0][1] = pixman_double_to_fixed(s);
                t.matrix[0][2] = pixman_double_to_fixed(d.mSource.mX + cx - c * x0 - s * y0);
                t.matrix[1][0] = pixman_double_to_fixed(-s);
                t.matrix[1][1] = pixman_double_to_fixed(c);
                t.matrix[1][2] = pixman_double_to_fixed(d.mSource.mY + cy + s * x0 - c * y0);
                pixman_image_set_transform(turned, &t);
                pixman_image_set_filter(turned, PIXMAN_FILTER_BILINEAR, nullptr, 0);
                mTurned.push_back(turned);
                // The turned source rectangle's bounding box on the screen, inside the clip.
                const double hw = d.mSource.mWidth, hh = d.mSource.mHeight;
                double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
                for (const auto& [u, v] : {std::pair{0.0, 0.0}, {hw, 0.0}, {0.0, hh}, {hw, hh}}) {
                    const double px = x0 + c * (u - cx) - s * (v - cy), py = y0 + s * (u - cx) + c * (v - cy);
                    left = std::min(left, px);
                    right = std::max(right, px);
                    top = std::min(top, py);
                    bottom = std::max(bottom, py);
                }
                Zest::Rect box(int(std::floor(left)), int(std::floor(top)), 0, 0);
                box.mWidth = int(std::ceil(right)) - box.mX + 1;
                box.mHeight = int(std::ceil(bottom)) - box.mY + 1;
                mBoxes.push_back(box.Intersection(d.mClip).Intersection(Zest::Rect(0, 0, list.mWidth, list.mHeight)));
            } else {
                mTurned.push_back(nullptr);
                mBoxes.emplace_back();
            }
            // A colour other than white, as a compositor would take it: a white one with alpha as a
            // solid mask of that alpha; a black one (text) as a solid source of it through the
            // picture's alpha; others as a solid mask of the colour, premultiplied, component alpha.
            pixman_image_t* mask = nullptr;
            pixman_image_t* solid = nullptr;
            const Zest::Color& k = d.mColor;
            if (!(k == Zest::Color::White)) {
                const auto channel = [&](int v) {
                    return std::uint16_t(std::uint32_t(v) * std::uint32_t(k.mAlpha) / 255 * 257);
                };
                const pixman_color_t colour{channel(k.mRed), channel(k.mGreen), channel(k.mBlue),
                                            std::uint16_t(k.mAlpha * 257)};
                if (d.mKind == Kind::kBlit && k.mRed == 0 && k.mGreen == 0 && k.mBlue == 0) {
                    solid = pixman_image_create_solid_fill(&colour);
                } else {
                    mask = pixman_image_create_solid_fill(&colour);
                    if (!(k.mRed == 255 && k.mGreen == 255 && k.mBlue == 255))
                        pixman_image_set_component_alpha(mask, 1);
                }
            }
            mSolids.push_back(solid);
            mMasks.push_back(mask);
        }
    }
    ~PixmanFrame()
    {
        for (pixman_image_t* image : mMasks)
            if (image != nullptr)
                pixman_image_unref(image);
        for (pixman_image_t* image : mSolids)
            if (image != nullptr)
                pixman_image_unref(image);
        for (pixman_image_t* image : mTurned)
            if (image != nullptr)
                pixman_image_unref(image);
        for (pixman_image_t* image : mPictures)
            pixman_image_unref(image);
        pixman_image_unref(mScreen);
    }
    PixmanFrame(const PixmanFrame&) = delete;
    PixmanFrame& operator=(const PixmanFrame&) = delete;

    void Draw(unsigned kinds = kAllKinds)
    {
        const Zest::Rect screen(0, 0, mList.mWidth, mList.mHeight);
        for (std::size_t i = 0; i < mList.mDraws.size(); ++i) {
            const auto& d = mList.mDraws[i];
            if ((kinds & KindBit(d.mKind)) == 0)
                continue;
            pixman_image_t* mask = mMasks[i];
            switch (d.mKind) {
            case Kind::kBlit: {
                const Zest::Rect to = Zest::Rect(int(d.mX), int(d.mY), d.mSource.mWidth, d.mSource.mHeight)
                                          .Intersection(screen);
                const int sx = d.mSource.mX + to.mX - int(d.mX), sy = d.mSource.mY + to.mY - int(d.mY);
                if (mSolids[i] != nullptr)
                    pixman_image_composite32(PIXMAN_OP_OVER, mSolids[i], mPictures[std::size_t(d.mPicture)], mScreen,
                                             0, 0, sx, sy, to.mX, to.mY, to.mWidth, to.mHeight);
                else
                    pixman_image_composite32(PIXMAN_OP_OVER, mPictures[std::size_t(d.mPicture)], mask, mScreen, sx,
                                             sy, 0, 0, to.mX, to.mY, to.mWidth, to.mHeight);
                break;
            }
            case Kind::kStretch: {
                // The list's stretches are at 1:1 (buttons); others would need a transform.
                const Zest::Rect to = d.mDest.Intersection(d.mClip).Intersection(screen);
                pixman_image_composite32(PIXMAN_OP_OVER, mPictures[std::size_t(d.mPicture)], mask, mScreen,
                                         d.mSource.mX + to.mX - d.mDest.mX, d.mSource.mY + to.mY - d.mDest.mY, 0, 0,
                                         to.mX, to.mY, to.mWidth, to.mHeight);
                break;
            }
            case Kind::kBlitF:
            case Kind::kRotated: {
                const Zest::Rect& to = mBoxes[i];
                if (to.mWidth > 0 && to.mHeight > 0)
                    pixman_image_composite32(PIXMAN_OP_OVER, mTurned[i], mask, mScreen, to.mX, to.mY, 0, 0, to.mX,
                                             to.mY, to.mWidth, to.mHeight);
                break;
            }
            }
        }
    }

private:
    const FrameList& mList;
    std::vector<std::uint32_t> mScreenPixels;
    pixman_image_t* mScreen = nullptr;
    std::vector<std::vector<std::uint32_t>> mPixels;
    std::vector<pixman_image_t*> mPictures;
    std::vector<pixman_image_t*> mTurned;
    std::vector<Zest::Rect> mBoxes;
    std::vector<pixman_image_t*> mMasks;
    std::vector<pixman_image_t*> mSolids;
};

// ---- The cases ----

struct World {
    FrameList mList;
    std::unique_ptr<OurFrame> mOurs;
    std::unique_ptr<PixmanFrame> mPixman;
    bool mSame = false;
};

World* g_world = nullptr;

// The source pixels of the list's draws of the kinds.
std::int64_t SourcePixels(const FrameList& list, unsigned kinds)
{
    std::int64_t pixels = 0;
    for (const Draw& d : list.mDraws)
        if ((kinds & KindBit(d.mKind)) != 0)
            pixels += std::int64_t(d.mSource.mWidth) * d.mSource.mHeight;
    return pixels;
}

void Count(benchmark::State& state, unsigned kinds)
{
    state.SetItemsProcessed(state.iterations() * SourcePixels(g_world->mList, kinds));
    int draws = 0;
    for (const Draw& d : g_world->mList.mDraws)
        draws += (kinds & KindBit(d.mKind)) != 0 ? 1 : 0;
    state.counters["draws"] = double(draws);
}

void FrameOurs(benchmark::State& state, unsigned kinds)
{
    if (!g_world->mSame) {
        state.SkipWithError("the replayed frame is not the game's frame");
        return;
    }
    for (auto _ : state) {
        g_world->mOurs->Draw(kinds);
        benchmark::ClobberMemory();
    }
    Count(state, kinds);
}

void FramePixman(benchmark::State& state, unsigned kinds)
{
    for (auto _ : state) {
        g_world->mPixman->Draw(kinds);
        benchmark::ClobberMemory();
    }
    Count(state, kinds);
}

// The whole frame, then its draws by kind: plain blits, sub-pixel and rotated ones, stretches.
const bool kRegistered = [] {
    const std::pair<const char*, unsigned> parts[] = {
        {"Frame", kAllKinds},
        {"FramePlainBlits", KindBit(Kind::kBlit)},
        {"FrameSubPixelAndRotated", KindBit(Kind::kBlitF) | KindBit(Kind::kRotated)},
        {"FrameStretches", KindBit(Kind::kStretch)},
    };
    for (const auto& [name, kinds] : parts) {
        const unsigned k = kinds;
        benchmark::RegisterBenchmark((std::string(name) + "/Ours").c_str(),
                                     [k](benchmark::State& s) { FrameOurs(s, k); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string(name) + "/Pixman").c_str(),
                                     [k](benchmark::State& s) { FramePixman(s, k); })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    return bench::run_main(argc, argv, "frame_bench", [&] {
        World world;
        world.mList = ReadList(fs::path(SEEKSCAPE_BENCH_FRAMES_DIR) / "parlour.txt");
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        fs::current_path(SEEKSCAPE_DEMO_DIR);
        world.mOurs = std::make_unique<OurFrame>(world.mList);
        world.mOurs->Draw();
        world.mSame = world.mOurs->FrameChecksum() == world.mList.mFrame;
        if (!world.mSame)
            std::fprintf(stderr, "frame_bench: the replayed frame is not the game's frame\n");
        // pixman takes the same pictures' pixels.
        world.mPixman = std::make_unique<PixmanFrame>(world.mList, world.mOurs->Pixels(), world.mOurs->Sizes());
        g_world = &world;
        benchmark::RunSpecifiedBenchmarks();
        g_world = nullptr;
    });
}

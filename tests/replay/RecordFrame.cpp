// record_frame: writes the draw list of one game frame for the frame benchmark (bench/FrameBench.cpp).
//   record_frame <demo folder> <run folder> <session text> <marker> <list file>
// Replays the recorded session (tests/replay/chapter0.txt) on the software path at full speed up to
// the marked update, then draws the next frame whole (every widget marked dirty) through an image
// that notes each draw and passes it on to the screen image unchanged. The list first names each
// picture by its path in the demo folder, with how the game holds it and the checksum of its pixels
// (a picture the game made, or changed after loading, is written as a PNG file into a folder beside
// the list, named after the list, and named "@n.png" in it), then the draws; the last line holds the
// checksum of the frame that the screen image then shows, so that a replay of the list can tell that
// it drew the same pixels.
// Exit codes: 0 written; 1 the frame was not recorded or holds a draw the list cannot name;
// 2 bad arguments.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "DemoText.h"
#include "SdlInput.h"
#include "SessionApp.h"
#include "framework/app/CrashReporter.h"
#include "framework/app/DemoFile.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/widgets/WidgetManager.h"
#include "shell/GameApp.h"
#include "shell/GameMain.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// FNV-1a 64 of the words' little-endian bytes, as the reviewed screens are checked.
std::uint64_t checksum(const std::vector<std::uint32_t>& words)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint32_t p : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (p >> shift) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// Notes every draw in the list's words and passes it on to the screen image.
class RecordingImage : public Zest::MemoryImage {
public:
    RecordingImage(Zest::DDImage& screen, std::string demo)
        : MemoryImage(nullptr), m_screen(screen), m_demo(std::move(demo))
    {
        mWidth = screen.mWidth;
        mHeight = screen.mHeight;
    }

    // The pictures as the game holds them, then the draws.
    std::string list() const { return m_pictures.str() + m_list.str(); }
    const std::vector<std::string>& unnamed() const { return m_unnamed; }
    int draws() const { return m_draws; }

    bool FillPolygon(const Zest::PolygonPoint* points, int count, const Zest::Rect* clip, const Zest::Color& color,
                     int drawMode, int offsetX, int offsetY, int callerData) override
    {
        refuse("FillPolygon");
        return m_screen.FillPolygon(points, count, clip, color, drawMode, offsetX, offsetY, callerData);
    }
    void FillRect(const Zest::Rect& rect, const Zest::Color& color, int drawMode) override
    {
        line() << "fill " << rect_words(rect) << ' ' << colour_words(color) << ' ' << drawMode << '\n';
        m_screen.FillRect(rect, color, drawMode);
    }
    void DrawRect(const Zest::Rect& rect, const Zest::Color& color, int drawMode) override
    {
        // The outline is four fills, which note themselves.
        Image::DrawRect(rect, color, drawMode);
    }
    void ClearRect(const Zest::Rect& rect) override
    {
        refuse("ClearRect");
        m_screen.ClearRect(rect);
    }
    void DrawLine(double x1, double y1, double x2, double y2, const Zest::Color& color, int drawMode) override
    {
        refuse("DrawLine");
        m_screen.DrawLine(x1, y1, x2, y2, color, drawMode);
    }
    void DrawAntiAliasedLine(double x1, double y1, double x2, double y2, const Zest::Color& color,
                             int drawMode) override
    {
        refuse("DrawAntiAliasedLine");
        m_screen.DrawAntiAliasedLine(x1, y1, x2, y2, color, drawMode);
    }
    void FillSpans(const Zest::Span* spans, int count, const Zest::Color& color, int drawMode) override
    {
        Image::FillSpans(spans, count, color, drawMode);
    }
    void FillSpansCoverage(const Zest::Span* spans, int count, const Zest::Color& color, int drawMode,
                           const std::uint8_t* coverage, int coverX, int coverY, int coverStride,
                           int callerData) override
    {
        refuse("FillSpansCoverage");
        m_screen.FillSpansCoverage(spans, count, color, drawMode, coverage, coverX, coverY, coverStride, callerData);
    }
    void BlitImage(Zest::Image* source, int x, int y, const Zest::Rect& sourceRect, const Zest::Color& color,
                   int drawMode) override
    {
        line() << "blit " << name(source) << ' ' << x << ' ' << y << ' ' << rect_words(sourceRect) << ' '
               << colour_words(color) << ' ' << drawMode << '\n';
        m_screen.BlitImage(source, x, y, sourceRect, color, drawMode);
    }
    void BlitImageF(Zest::Image* source, float x, float y, const Zest::Rect& sourceRect, const Zest::Rect& clip,
                    const Zest::Color& color, int drawMode) override
    {
        line() << "blitf " << name(source) << ' ' << exact(x) << ' ' << exact(y) << ' ' << rect_words(sourceRect)
               << ' ' << rect_words(clip) << ' ' << colour_words(color) << ' ' << drawMode << '\n';
        m_screen.BlitImageF(source, x, y, sourceRect, clip, color, drawMode);
    }
    void BlitImageRotated(Zest::Image* source, float x, float y, const Zest::Rect& sourceRect,
                          const Zest::Rect& clip, const Zest::Color& color, int drawMode, double angle, float centerX,
                          float centerY) override
    {
        line() << "rotated " << name(source) << ' ' << exact(x) << ' ' << exact(y) << ' ' << rect_words(sourceRect)
               << ' ' << rect_words(clip) << ' ' << colour_words(color) << ' ' << drawMode << ' ' << exact(angle)
               << ' ' << exact(centerX) << ' ' << exact(centerY) << '\n';
        m_screen.BlitImageRotated(source, x, y, sourceRect, clip, color, drawMode, angle, centerX, centerY);
    }
    void BlitImageStretched(Zest::Image* source, const Zest::Rect& destRect, const Zest::Rect& sourceRect,
                            const Zest::Rect& clip, const Zest::Color& color, int drawMode, bool nearest) override
    {
        line() << "stretch " << name(source) << ' ' << rect_words(destRect) << ' ' << rect_words(sourceRect) << ' '
               << rect_words(clip) << ' ' << colour_words(color) << ' ' << drawMode << ' ' << int(nearest) << '\n';
        m_screen.BlitImageStretched(source, destRect, sourceRect, clip, color, drawMode, nearest);
    }
    void BlitImageMatrix(Zest::Image* source, float x, float y, const Zest::Matrix3& matrix, const Zest::Rect& clip,
                         const Zest::Color& color, int drawMode, const Zest::Rect& sourceRect,
                         bool linearFilter) override
    {
        refuse("BlitImageMatrix");
        m_screen.BlitImageMatrix(source, x, y, matrix, clip, color, drawMode, sourceRect, linearFilter);
    }
    void BlitTrianglesTextured(Zest::Image* source, const Zest::TriVertex* triangles, int count,
                               const Zest::Rect& clip, const Zest::Color& color, int drawMode, float offsetX,
                               float offsetY, bool linearFilter) override
    {
        refuse("BlitTrianglesTextured");
        m_screen.BlitTrianglesTextured(source, triangles, count, clip, color, drawMode, offsetX, offsetY,
                                       linearFilter);
    }
    void BlitImageMirrored(Zest::Image* source, int x, int y, const Zest::Rect& sourceRect, const Zest::Color& color,
                           int drawMode) override
    {
        line() << "mirror " << name(source) << ' ' << x << ' ' << y << ' ' << rect_words(sourceRect) << ' '
               << colour_words(color) << ' ' << drawMode << '\n';
        m_screen.BlitImageMirrored(source, x, y, sourceRect, color, drawMode);
    }
    void BlitImageStretchedMirrored(Zest::Image* source, const Zest::Rect& destRect, const Zest::Rect& sourceRect,
                                    const Zest::Rect& clip, const Zest::Color& color, int drawMode,
                                    bool nearest) override
    {
        refuse("BlitImageStretchedMirrored");
        m_screen.BlitImageStretchedMirrored(source, destRect, sourceRect, clip, color, drawMode, nearest);
    }

private:
    std::ostream& line()
    {
        ++m_draws;
        return m_list;
    }
    void refuse(const char* what) { m_unnamed.push_back(std::string("a draw the list has no word for: ") + what); }

    static std::string rect_words(const Zest::Rect& r)
    {
        return std::to_string(r.mX) + ' ' + std::to_string(r.mY) + ' ' + std::to_string(r.mWidth) + ' ' +
               std::to_string(r.mHeight);
    }
    static std::string colour_words(const Zest::Color& c)
    {
        return std::to_string(c.mRed) + ' ' + std::to_string(c.mGreen) + ' ' + std::to_string(c.mBlue) + ' ' +
               std::to_string(c.mAlpha);
    }
    // Exactly as stored: hexadecimal floating point.
    static std::string exact(double value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%a", value);
        return text;
    }
    // The picture's path in the demo folder; a picture made by the game (no file of its own) gets a
    // number, and its pixels are kept to be written beside the list. The first draw of each picture
    // notes how the game holds it: its class, whether it is volatile and whether it is palettised.
    std::string name(Zest::Image* source)
    {
        for (const auto& [seen, name] : m_seen)
            if (seen == source)
                return name;
        auto* image = dynamic_cast<Zest::MemoryImage*>(source);
        if (image == nullptr) {
            m_unnamed.push_back("a picture that is not a memory image");
            return "?";
        }
        std::string path = source->mFilePath;
        if (path.rfind(m_demo, 0) == 0)
            path = path.substr(m_demo.size());
        while (!path.empty() && path.front() == '/')
            path.erase(path.begin());
        const char* kind = typeid(*image) == typeid(Zest::MemoryImage) ? "memory"
                           : typeid(*image) == typeid(Zest::DDImage)   ? "display"
                                                                       : "other";
        const bool palettised = image->mPalette != nullptr;
        // Read without changing how the picture is held (GetBits would undo a palette).
        const std::size_t count = std::size_t(image->mWidth) * std::size_t(image->mHeight);
        std::vector<std::uint32_t> argb;
        if (palettised && image->mPaletteIndices != nullptr) {
            for (std::size_t i = 0; i < count; ++i)
                argb.push_back(image->mPalette[image->mPaletteIndices[i]]);
        } else if (const std::uint32_t* bits = image->mBits != nullptr ? image->mBits.get() : image->GetBits()) {
            argb.assign(bits, bits + count);
        } else {
            m_unnamed.push_back("a picture without pixels");
            return "?";
        }
        char sum[32];
        std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(checksum(argb)));
        if (!path.empty() && !same_as_file(source->mFilePath, argb))
            path.clear(); // changed after loading (an object's colour pass)
        if (path.empty() || path.find(' ') != std::string::npos || path.front() == '@') {
            m_made.push_back(Made{image->mWidth, image->mHeight, std::move(argb)});
            path = "@" + std::to_string(m_made.size() - 1) + ".png";
        }
        m_pictures << "picture " << path << ' ' << kind << ' ' << int(image->mVolatile) << ' '
                   << int(palettised) << ' ' << sum << '\n';
        m_seen.emplace_back(source, path);
        return path;
    }

    // Whether the file holds the pixels.
    static bool same_as_file(const std::string& path, const std::vector<std::uint32_t>& argb)
    {
        std::unique_ptr<Zest::ImageLib::Image> file(Zest::ImageLib::LoadImageFile(path, true));
        return file != nullptr && file->GetBits() != nullptr &&
               std::size_t(file->GetWidth()) * std::size_t(file->GetHeight()) == argb.size() &&
               std::equal(argb.begin(), argb.end(), file->GetBits());
    }

public:
    // The pictures made by the game, written as PNG files into the folder, named by their numbers.
    bool write_made(const fs::path& folder) const
    {
        fs::create_directories(folder);
        for (std::size_t i = 0; i < m_made.size(); ++i) {
            Zest::ImageLib::Image picture;
            picture.mWidth = m_made[i].width;
            picture.mHeight = m_made[i].height;
            picture.mBits = new std::uint32_t[m_made[i].argb.size()];
            std::copy(m_made[i].argb.begin(), m_made[i].argb.end(), picture.mBits);
            if (!Zest::ImageLib::WritePNGImage((folder / (std::to_string(i) + ".png")).string(), &picture))
                return false;
        }
        return true;
    }

private:
    struct Made {
        int width, height;
        std::vector<std::uint32_t> argb;
    };
    std::vector<Made> m_made;

    Zest::DDImage& m_screen;
    std::string m_demo;
    std::ostringstream m_list;
    std::ostringstream m_pictures;
    std::vector<std::pair<Zest::Image*, std::string>> m_seen;
    std::vector<std::string> m_unnamed;
    int m_draws = 0;
};

struct Request {
    std::string demo;
    std::int32_t update = 0; // the marked update
    fs::path out;
};

bool g_written = false;

class FrameRecorder : public replay::SessionApp {
public:
    explicit FrameRecorder(Request request) : m_request(std::move(request)) {}

    void on_update(std::int32_t update) override
    {
        if (!playing() || g_written)
            return;
        if (update == 1)
            replay::push_text("M");
        Zest::DDImage* screen = mDDInterface != nullptr ? mDDInterface->GetScreenImage() : nullptr;
        if (screen == nullptr)
            return;
        if (update == m_request.update + 1) {
            m_recorder = std::make_unique<RecordingImage>(*screen, m_request.demo);
            mWidgetManager->mImage = m_recorder.get();
            mWidgetManager->MarkAllDirty();
        } else if (m_recorder != nullptr) {
            mWidgetManager->mImage = screen;
            write();
            m_recorder.reset();
            Shutdown();
        }
    }

private:
    void write()
    {
        std::vector<std::uint32_t> xrgb;
        std::int32_t width = 0, height = 0;
        if (!read_frame(xrgb, width, height)) {
            std::cerr << "record_frame: the screen image holds no pixels\n";
            return;
        }
        for (const std::string& problem : m_recorder->unnamed())
            std::cerr << "record_frame: " << problem << "\n";
        if (!m_recorder->unnamed().empty())
            return;
        fs::path made = m_request.out;
        made.replace_extension();
        if (!m_recorder->write_made(made)) {
            std::cerr << "record_frame: cannot write the pictures into " << made << "\n";
            return;
        }
        std::ofstream out(m_request.out);
        out << "screen " << width << ' ' << height << ' ' << mDDInterface->mBitCount << '\n'
            << m_recorder->list();
        char sum[32];
        std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(checksum(xrgb)));
        out << "frame " << sum << '\n';
        g_written = bool(out);
        std::cerr << "record_frame: " << m_recorder->draws() << " draws\n";
    }

    Request m_request;
    std::unique_ptr<RecordingImage> m_recorder;
};

} // namespace

int main(int argc, char** argv)
{
    Zest::RunCrashViewerIfAsked();
    if (argc != 6) {
        std::cerr << "usage: record_frame <demo folder> <run folder> <session text> <marker> <list file>\n";
        return 2;
    }
    Request request;
    request.demo = fs::absolute(argv[1]).lexically_normal().string();
    request.out = fs::absolute(argv[5]);
    const fs::path root = fs::absolute(argv[2]);
    const std::string text = read_text(argv[3]);
    if (text.empty()) {
        std::cerr << "record_frame: no session in " << argv[3] << "\n";
        return 2;
    }

    // The demo file of the session, made with this build's version.
    fs::current_path(request.demo);
    velko::game::detail::reset_startup_caches_for_tests();
    const std::uint32_t seed = demotext::DumpedSeed(text);
    std::vector<std::uint8_t> file;
    std::string error;
    fs::create_directories(root);
    const std::string demo_file = (root / "session.dmo").string();
    Zest::DemoFileContents contents;
    if (!demotext::Build(text, velko::game::product_version(), seed, file, error) ||
        !Zest::SaveDemoFileBytes(demo_file, file) ||
        !Zest::DecodeDemoFile(file.data(), file.size(), nullptr, contents, error)) {
        std::cerr << "record_frame: " << argv[3] << ": " << error << "\n";
        return 1;
    }
    bool found = false;
    for (const auto& [name, update] : contents.mMarkers) {
        if (name == argv[4]) {
            request.update = update;
            found = true;
        }
    }
    if (!found) {
        std::cerr << "record_frame: " << argv[3] << ": no marker " << argv[4] << "\n";
        return 2;
    }

    replay::prepare_run((root / "run").string(), request.demo);
    replay::set_game_command_line({"-play", "-demofile=" + demo_file});
    velko::game::run_game([&request] { return std::make_unique<FrameRecorder>(request); });
    if (!g_written) {
        std::cerr << "record_frame: the frame was not recorded\n";
        return 1;
    }
    return 0;
}

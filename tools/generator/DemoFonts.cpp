// The demo's bitmap fonts: DejaVu faces rendered through FreeType into glyph pictures, with either
// an 8-bit font description (a face layer and a shadow layer) or a widths file for a glyph strip.
// Letters of the 8-bit code page sit at their byte codes, so 8-bit texts draw through the fonts.
#include "DemoGenerator.h"
#include "DemoFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/imagelib/ImageLib.h"

namespace seekscape::demo {

namespace {

namespace fs = std::filesystem;

// Every face is looked up only in this folder; face_file joins bare file names to it.
const fs::path kFaceFolder = "/usr/share/fonts/truetype/dejavu";
// Glyph sheets wrap at this width.
constexpr int kSheetWidth = 256;

// byte is where the letter sits in the generated font; code is the Unicode character rendered for
// it.
struct Letter {
    unsigned char byte;
    char32_t code;
};

// ASCII without the space (which has an advance but no glyph), then the code page's letters and
// the punctuation of its texts, each at its byte.
std::vector<Letter> covered_letters()
{
    std::vector<Letter> letters;
    // The 94 printable ASCII characters stand at their own codes, so byte and code match.
    for (unsigned c = 0x21; c <= 0x7E; ++c)
        letters.push_back({static_cast<unsigned char>(c), c});
    letters.push_back({0x85, 0x2026}); // ellipsis
    letters.push_back({0x96, 0x2013}); // en dash
    letters.push_back({0x97, 0x2014}); // em dash
    letters.push_back({0xA8, 0x0401}); // capital io
    letters.push_back({0xAB, 0x00AB}); // opening guillemet
    letters.push_back({0xB8, 0x0451}); // small io
    letters.push_back({0xB9, 0x2116}); // numero sign
    letters.push_back({0xBB, 0x00BB}); // closing guillemet
    // The 64 bytes 0xC0..0xFF take U+0410..U+044F in order: 0xC0 gets U+0410 and 0xFF gets U+044F,
    // making 166 letters in all.
    for (unsigned i = 0; i < 64; ++i)
        letters.push_back({static_cast<unsigned char>(0xC0 + i), char32_t(0x0410 + i)});
    return letters;
}

// One rendered glyph: grey coverage, rows top down, placed relative to the pen and the baseline.
struct Glyph {
    Letter letter{};
    int left = 0;    // from the pen to the bitmap's left column
    int top = 0;     // from the baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    int advance = 0; // hinted, whole pixels
    std::vector<std::uint8_t> coverage;
};

class Face {
public:
    // Each failure frees only what was made so far; release tolerates the still-null face, and the
    // destructor does not run after a throw.
    Face(const fs::path& file, int pixels) : m_file(file)
    {
        if (FT_Init_FreeType(&m_library) != 0)
            throw std::runtime_error("the font rasterizer did not start");
        if (FT_New_Face(m_library, file.c_str(), 0, &m_face) != 0) {
            FT_Done_FreeType(m_library);
            throw std::runtime_error(file.string() + ": not a font face that can be opened");
        }
        if (FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixels)) != 0) {
            release();
            throw std::runtime_error(file.string() + ": cannot be sized to " + std::to_string(pixels) + " pixels");
        }
    }
    ~Face() { release(); }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // Metrics are 26.6 fixed point; +63 then >>6 rounds up, so 640 gives 10 and 641 gives 11. The
    // descender is negative and is negated first; line_height rounds to nearest instead.
    int ascender() const { return int((m_face->size->metrics.ascender + 63) >> 6); }
    int descender() const { return int((-m_face->size->metrics.descender + 63) >> 6); }
    int line_height() const { return int((m_face->size->metrics.height + 32) >> 6); }

    Glyph render(const Letter& letter) const
    {
        const FT_UInt index = FT_Get_Char_Index(m_face, FT_ULong(letter.code));
        // Index 0 is the face's missing-glyph box, so a letter the face lacks stops the build
        // instead of being drawn as a box.
        if (index == 0)
            throw std::runtime_error(m_file.string() + ": no glyph for U+" + hex(letter.code));
        if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            throw std::runtime_error(m_file.string() + ": cannot render U+" + hex(letter.code));
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            throw std::runtime_error(m_file.string() + ": U+" + hex(letter.code) + " did not render in grey");
        Glyph glyph;
        glyph.letter = letter;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = int(bitmap.width);
        glyph.rows = int(bitmap.rows);
        // The 26.6 advance rounded to the nearest pixel: 600 (9.375 px) gives 9.
        glyph.advance = int((slot->advance.x + 32) >> 6);
        // Only width bytes of each source row are copied, which drops any padding that pitch adds
        // beyond the width.
        glyph.coverage.resize(std::size_t(glyph.width) * std::size_t(glyph.rows));
        // With a negative pitch the buffer starts at the bottom row.
        const unsigned char* top =
            bitmap.pitch >= 0 ? bitmap.buffer : bitmap.buffer - std::ptrdiff_t(bitmap.pitch) * (glyph.rows - 1);
        for (int y = 0; y < glyph.rows; ++y) {
            const unsigned char* row = top + std::ptrdiff_t(y) * bitmap.pitch;
            std::copy(row, row + glyph.width, glyph.coverage.begin() + std::ptrdiff_t(y) * glyph.width);
        }
        return glyph;
    }

    // Rounded advance of any code; the callers use it for the space, which covered_letters leaves
    // out because it has no glyph.
    int advance(char32_t code) const
    {
        const FT_UInt index = FT_Get_Char_Index(m_face, FT_ULong(code));
        if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) != 0)
            throw std::runtime_error(m_file.string() + ": cannot load U+" + hex(code));
        return int((m_face->glyph->advance.x + 32) >> 6);
    }

    // Whole pixels; 0 for faces without a kerning table.
    int kerning(char32_t left, char32_t right) const
    {
        if (!FT_HAS_KERNING(m_face))
            return 0;
        FT_Vector delta{};
        if (FT_Get_Kerning(m_face, FT_Get_Char_Index(m_face, FT_ULong(left)),
                           FT_Get_Char_Index(m_face, FT_ULong(right)), FT_KERNING_DEFAULT, &delta) != 0)
            return 0;
        // The 26.6 delta rounded to whole pixels with halves away from zero: -96 (-1.5 px) gives
        // -2.
        return int(std::lround(double(delta.x) / 64.0));
    }

private:
    static std::string hex(char32_t code)
    {
        char text[16];
        // At least four hex digits: U+41 prints as "0041", U+2026 as "2026".
        std::snprintf(text, sizeof text, "%04X", unsigned(code));
        return text;
    }

    // Nulling each handle after freeing it makes a second call do nothing.
    void release()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        m_face = nullptr;
        if (m_library != nullptr)
            FT_Done_FreeType(m_library);
        m_library = nullptr;
    }

    fs::path m_file;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Coverage pixels: white, the coverage as alpha, so the text colour tints them.
class Sheet {
public:
    Sheet(int width, int height)
    {
        if (!m_image.Create(width, height))
            throw std::runtime_error("glyph picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                     " cannot be made");
        // Every pixel starts white with zero alpha, so untouched areas are transparent.
        std::fill(m_image.GetBits(), m_image.GetBits() + std::size_t(width) * std::size_t(height), 0x00FFFFFFu);
    }

    // Places the glyph's top-left at (x, y); what falls outside the clip columns is cut.
    void put(const Glyph& glyph, int x, int y, int clip_left, int clip_right)
    {
        for (int row = 0; row < glyph.rows; ++row) {
            const int ty = y + row;
            if (ty < 0 || ty >= m_image.GetHeight())
                continue;
            for (int column = 0; column < glyph.width; ++column) {
                const int tx = x + column;
                if (tx < std::max(clip_left, 0) || tx >= std::min(clip_right, m_image.GetWidth()))
                    continue;
                const std::uint32_t a = glyph.coverage[std::size_t(row) * std::size_t(glyph.width) + std::size_t(column)];
                m_image.GetBits()[std::size_t(ty) * std::size_t(m_image.GetWidth()) + std::size_t(tx)] =
                    a << 24 | 0x00FFFFFFu;
            }
        }
    }

    void write(const fs::path& target) const
    {
        write_picture(target, m_image);
    }

private:
    Zest::ImageLib::Image m_image;
};

// ---- Description files ----

// A one-character (or two-character) string of the description language: in single quotes, or
// in double quotes when it holds a single quote; a backslash is escaped.
std::string quoted(const std::string& bytes)
{
    // A single quote picks double quotes: "'" becomes "'" in double quotes, and a backslash
    // becomes two backslashes inside single quotes.
    const char quote = bytes.find('\'') != std::string::npos ? '"' : '\'';
    std::string text(1, quote);
    for (char c : bytes) {
        if (c == '\\')
            text += '\\';
        text += c;
    }
    return text + quote;
}

std::string opacity_text(double value)
{
    char text[32];
    // Two decimals: 0.456 is written as "0.46".
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

struct DescriptionFont {
    std::string name;
    fs::path face;
    int pixels = 0;
    int shadow_dx = 0;
    int shadow_dy = 0;
    double shadow_opacity = 0.0;
};

struct StripFont {
    std::string name;
    fs::path face;
    int pixels = 0;
};

// A glyph placed in the sheet.
struct Placed {
    Glyph glyph;
    int x = 0;
    int y = 0;
};

// Rows of glyphs, left to right, 1 pixel apart so filtered scaling does not bleed between them.
std::vector<std::vector<Placed>> pack(std::vector<Glyph> glyphs, int& sheet_height)
{
    // Glyphs are taken by value and moved into the rows. With widths 100, 100 and 60, the first
    // two sit at x 0 and 101; 202 + 60 exceeds 256, so the third starts a row at y = first row's
    // height + 1.
    std::vector<std::vector<Placed>> rows;
    int x = 0, y = 0, row_height = 0;
    for (Glyph& glyph : glyphs) {
        // Such a glyph would overflow even a row of its own.
        if (glyph.width > kSheetWidth)
            throw std::runtime_error("a glyph wider than the glyph picture");
        if (rows.empty() || x + glyph.width > kSheetWidth) {
            y += rows.empty() ? 0 : row_height + 1;
            x = 0;
            row_height = 0;
            rows.emplace_back();
        }
        rows.back().push_back({std::move(glyph), x, y});
        x += rows.back().back().glyph.width + 1;
        row_height = std::max(row_height, rows.back().back().glyph.rows);
    }
    // The last row's top plus its tallest glyph; no glyphs gives 0.
    sheet_height = y + row_height;
    return rows;
}

void generate_description_font(const DescriptionFont& font, const fs::path& out)
{
    const Face face(font.face, font.pixels);
    const std::vector<Letter> letters = covered_letters();
    std::vector<Glyph> glyphs;
    // Starts from the face metrics and grows until every rendered glyph's ink above and below the
    // baseline fits.
    int ascent = face.ascender(), descent = face.descender();
    for (const Letter& letter : letters) {
        glyphs.push_back(face.render(letter));
        ascent = std::max(ascent, glyphs.back().top);
        descent = std::max(descent, glyphs.back().rows - glyphs.back().top);
    }
    // Kerning between the printable ASCII letters, where the face has any.
    std::vector<std::pair<std::string, int>> kerning;
    for (const Letter& left : letters)
        for (const Letter& right : letters) {
            // Only pairs of ASCII bytes are tried, 94 × 94 of them.
            if (left.byte > 0x7E || right.byte > 0x7E)
                continue;
            const std::string pair{char(left.byte), char(right.byte)};
            // Pairs holding a quote or a backslash are skipped, so each kept pair goes through
            // quoted as a plain two-character string.
            if (pair.find_first_of("'\"\\") != std::string::npos)
                continue;
            if (const int k = face.kerning(left.code, right.code); k != 0)
                kerning.emplace_back(pair, std::clamp(k, -128, 127));
        }

    int sheet_height = 0;
    const std::vector<std::vector<Placed>> rows = pack(glyphs, sheet_height);
    // At least 1 pixel high, so the picture can be created even with nothing packed.
    Sheet sheet(kSheetWidth, std::max(sheet_height, 1));
    for (const auto& row : rows)
        for (const Placed& placed : row)
            sheet.put(placed.glyph, placed.x, placed.y, 0, kSheetWidth);

    const std::string picture = font.name + ".png";
    // The point size the glyphs were drawn at, on a 96 dots-per-inch screen.
    const int points = int(std::lround(font.pixels * 72.0 / 96.0));
    std::ostringstream text;
    text << "# " << font.name << ": " << font.face.filename().string() << " at " << font.pixels
         << " pixels, drawn by the demo generator.\n"
         << "# 8-bit file: the letters of the code page stand at their byte codes.\n"
         << "SetDefaultPointSize " << points << ";\n\n"
         << "CreateLayer Face;\n"
         << "LayerSetImage Face " << quoted(picture) << ";\n"
         << "LayerSetPointSize Face " << points << ";\n"
         << "LayerSetAscent Face " << ascent << ";\n"
         << "LayerSetLineSpacingOffset Face " << face.line_height() - (ascent + descent) << ";\n"
         << "LayerSetCharWidths Face (' ') (" << face.advance(U' ') << ");\n";
    // One list per packed row, named Row0, Row1 and so on; the four statements after it use the
    // same list, so characters, offsets, rectangles and widths line up by position.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string chars, rects, offsets, widths;
        for (const Placed& placed : rows[r]) {
            const Glyph& g = placed.glyph;
            const std::string separator = chars.empty() ? "" : ", ";
            chars += separator + quoted(std::string(1, char(g.letter.byte)));
            rects += separator + "(" + std::to_string(placed.x) + ", " + std::to_string(placed.y) + ", " +
                     std::to_string(g.width) + ", " + std::to_string(g.rows) + ")";
            // The vertical offset is measured down from the ascent line: a glyph whose top is 11
            // under an ascent of 15 is drawn 4 pixels down.
            offsets += separator + "(" + std::to_string(g.left) + ", " + std::to_string(ascent - g.top) + ")";
            widths += separator + std::to_string(g.advance);
        }
        const std::string list = "Row" + std::to_string(r);
        text << "\nDefine " << list << " (" << chars << ");\n"
             << "LayerSetCharOffsets Face " << list << " (" << offsets << ");\n"
             << "LayerSetImageMap Face " << list << " (" << rects << ");\n"
             << "LayerSetCharWidths Face " << list << " (" << widths << ");\n";
    }
    // With no kerning pairs found, the statement is left out entirely.
    if (!kerning.empty()) {
        std::string pairs, values;
        for (const auto& [pair, value] : kerning) {
            const std::string separator = pairs.empty() ? "" : ", ";
            pairs += separator + quoted(pair);
            values += separator + std::to_string(value);
        }
        text << "\nLayerSetKerningPairs Face (" << pairs << ") (" << values << ");\n";
    }
    // The shadow copies the face's glyphs and lies under every face glyph of a string.
    text << "\nCreateLayerFrom Shadow Face;\n"
         << "LayerSetOffset Shadow (" << font.shadow_dx << ", " << font.shadow_dy << ");\n"
         << "LayerSetBaseOrder Shadow -1;\n"
         << "LayerSetColorMult Shadow (0, 0, 0, " << opacity_text(font.shadow_opacity) << ");\n"
         << "LayerExcludeTags Shadow ('flat');\n";

    // The picture and the description are each replaced whole through write_replacing.
    sheet.write(out / picture);
    write_bytes(out / (font.name + ".txt"), text.str());
}

void generate_strip_font(const StripFont& font, const fs::path& out)
{
    const Face face(font.face, font.pixels);
    std::vector<Glyph> glyphs;
    // The strip is as wide as the sum of all advances, one cell per glyph side by side.
    int ascent = face.ascender(), descent = face.descender(), width = 0;
    for (const Letter& letter : covered_letters()) {
        glyphs.push_back(face.render(letter));
        ascent = std::max(ascent, glyphs.back().top);
        descent = std::max(descent, glyphs.back().rows - glyphs.back().top);
        width += glyphs.back().advance;
    }
    // Each glyph's cell is its advance wide; ink outside the cell (a few overhanging tails) is cut.
    Sheet sheet(width, ascent + descent);
    std::ostringstream widths;
    // The first line holds the space's advance and the ascent; each later line holds a glyph's raw
    // byte and its advance, so bytes above 0x7E are written as single bytes.
    widths << face.advance(U' ') << ' ' << ascent << '\n';
    int x = 0;
    for (const Glyph& glyph : glyphs) {
        // The bitmap is shifted by its left bearing and cut to the cell [x, x + advance): with
        // advance 9 and left -1, the glyph's first column is dropped.
        sheet.put(glyph, x + glyph.left, ascent - glyph.top, x, x + glyph.advance);
        widths << char(glyph.letter.byte) << ' ' << glyph.advance << '\n';
        x += glyph.advance;
    }
    sheet.write(out / (font.name + ".png"));
    write_bytes(out / (font.name + ".txt"), widths.str());
}

// ---- The list of fonts ----

// The whole text as a number from low to high; else "<where>: "<text>" is not <what>".
template <typename Number>
Number number_in(const std::string& text, const std::string& where, Number low, Number high, const char* what)
{
    // used stays 0 when stod or stoi throws, as for "abc" or a number out of range, so those fail
    // like trailing text does.
    std::size_t used = 0;
    Number value{};
    try {
        if constexpr (std::is_floating_point_v<Number>)
            value = std::stod(text, &used);
        else
            value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Trailing text such as "12px" leaves used short of the size; a parsed NaN fails both
    // comparisons and is rejected too.
    if (text.empty() || used != text.size() || !(value >= low && value <= high))
        throw std::runtime_error(where + ": \"" + text + "\" is not " + what);
    return value;
}

int positive(const std::string& text, const std::string& where)
{
    // Pixel sizes from 1 to 512.
    return number_in(text, where, 1, 512, "a pixel size");
}

int integer(const std::string& text, const std::string& where)
{
    // Shadow offsets from -64 to 64.
    return number_in(text, where, -64, 64, "an offset");
}

double fraction(const std::string& text, const std::string& where)
{
    return number_in(text, where, 0.0, 1.0, "an opacity from 0 to 1");
}

// A plain file name: the fonts are written beside each other.
std::string font_name(const std::string& text, const std::string& where)
{
    // Only letters, digits, '_' and '-', so the name plus ".png" or ".txt" names a file directly
    // inside the fonts folder.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!plain)
        throw std::runtime_error(where + ": \"" + text + "\" is not a plain font name");
    return text;
}

fs::path face_file(const std::string& text, const std::string& where)
{
    // No slashes or "..", so the path stays a file name inside kFaceFolder.
    if (text.find('/') != std::string::npos || text.find("..") != std::string::npos)
        throw std::runtime_error(where + ": \"" + text + "\" is not a face file name");
    const fs::path path = kFaceFolder / text;
    if (!fs::is_regular_file(path))
        throw std::runtime_error(where + ": " + path.string() + " is missing (the DejaVu core fonts are needed)");
    return path;
}

} // namespace

void generate_fonts(const std::filesystem::path& input, const std::filesystem::path& demo)
{
    const fs::path list = input / "fonts" / "fonts.txt";
    std::ifstream in(list, std::ios::binary);
    if (!in)
        throw std::runtime_error(list.string() + ": cannot be read");
    // Fonts are written under <demo>/data/fonts, made with its parents first.
    const fs::path out = demo / "data" / "fonts";
    make_folder(out);

    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // "path:line", the prefix of every message about this line.
        const std::string where = list.string() + ":" + std::to_string(number);
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // Blank lines and lines whose first word begins with '#' are skipped; words from >> are
        // never empty, so [0][0] exists.
        if (words.empty() || words[0][0] == '#')
            continue;
        // The field count must match exactly. A braced list evaluates left to right, so the first
        // bad field is the one reported, and any error stops the run with the fonts of earlier
        // lines already written.
        if (words[0] == "description" && words.size() == 7) {
            generate_description_font({font_name(words[1], where), face_file(words[2], where),
                                       positive(words[3], where), integer(words[4], where),
                                       integer(words[5], where), fraction(words[6], where)},
                                      out);
        } else if (words[0] == "strip" && words.size() == 4) {
            generate_strip_font({font_name(words[1], where), face_file(words[2], where), positive(words[3], where)},
                                out);
        } else {
            throw std::runtime_error(where + ": expected \"description <name> <face> <pixels> <dx> <dy> <opacity>\""
                                     " or \"strip <name> <face> <pixels>\"");
        }
    }
}

} // namespace seekscape::demo

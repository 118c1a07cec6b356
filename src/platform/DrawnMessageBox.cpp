// The message box this layer draws itself, in a window of its own, for where SDL's cannot be shown:
// SDL draws its box on X with the server's core fonts, and a server that has none (a bare Xvfb) makes
// it fail. The text is laid out and drawn with FreeType in the font the system's font configuration
// gives for "sans-serif"; the window shows a surface of its own, so no renderer is needed.
#include "platform/WindowInternal.h"

#include "platform/FontFiles.h"

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform::detail {

namespace {

// Pixel measures of the layout. kMaxTextWidth is the width that wrap breaks the caption and the
// text at, and kMinWidth is the narrowest window that lay_out makes.
constexpr int kMargin = 20;
constexpr int kMaxTextWidth = 560;
constexpr int kMinWidth = 320;
constexpr int kTextSize = 15;
constexpr int kCaptionSize = 17;
// Each button is as wide as its label plus 28, but never narrower than kButtonMinWidth, with
// kButtonGap between neighbours.
constexpr int kButtonHeight = 30;
constexpr int kButtonMinWidth = 88;
constexpr int kButtonGap = 12;

// ARGB8888 colours, the format that show hands to SDL. Font::draw blends only the three low bytes
// and always writes a full top byte, so every pixel stays opaque.
constexpr std::uint32_t kBackground = 0xFF383838u;
constexpr std::uint32_t kText = 0xFFF0F0F0u;
constexpr std::uint32_t kCaption = 0xFFFFFFFFu;
constexpr std::uint32_t kButton = 0xFF5A5A5Au;
constexpr std::uint32_t kButtonHover = 0xFF707070u;
constexpr std::uint32_t kButtonPressed = 0xFF484848u;
constexpr std::uint32_t kButtonFrame = 0xFF9A9A9Au;
constexpr std::uint32_t kFocusFrame = 0xFFE8E8E8u;

// Set by set_drawn_box_watcher. drawn_message_box copies it under the mutex before each call, so
// the callback runs without the lock held and may be replaced meanwhile.
std::mutex g_watcher_mutex;
DrawnBoxWatcher g_watcher;

// The code points of UTF-8 text; a byte that starts no sequence is taken as Latin-1.
std::u32string decode_utf8(const std::string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the count of continuation bytes: F0–F7 three, E0–EF two, C0–DF one,
        // anything else none.
        int extra = byte >= 0xF0 && byte < 0xF8 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        // Only the value bits of the lead byte are kept; the continuation bytes supply the rest.
        char32_t code = extra == 3 ? byte & 0x07u : extra == 2 ? byte & 0x0Fu : extra == 1 ? byte & 0x1Fu : byte;
        // A stray continuation byte (80–BF) stands alone and is kept as a Latin-1 code point.
        if (byte >= 0x80 && byte < 0xC0)
            extra = 0;
        std::size_t next = i + 1;
        for (int k = 0; k < extra; ++k, ++next) {
            // When a continuation byte is missing or malformed, the lead byte alone becomes the
            // code point and scanning resumes at the very next byte. For example, "\xC3A" gives
            // U+00C3 and then 'A'.
            if (next >= text.size() || (static_cast<unsigned char>(text[next]) & 0xC0u) != 0x80u) {
                code = byte;
                next = i + 1;
                break;
            }
            // Six bits are taken from each continuation byte. For C3 A9: 0x03 << 6 | 0x29 = 0xE9.
            code = code << 6 | (static_cast<unsigned char>(text[next]) & 0x3Fu);
        }
        out.push_back(code);
        i = next;
    }
    return out;
}

// The sans-serif face of the system's font configuration.
class Font {
public:
    // A failure at either step leaves usable() false. The other members dereference m_face, so
    // drawn_message_box stops before calling them.
    Font()
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return;
        }
        FontFile file;
        // A face is opened only when find_font_file reports a file; the index picks the face
        // inside a collection file.
        if (find_font_file("sans-serif", false, false, file) &&
            FT_New_Face(m_library, file.path.c_str(), file.index, &m_face) != 0)
            m_face = nullptr;
    }
    ~Font()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        if (m_library != nullptr)
            FT_Done_FreeType(m_library);
    }
    // Copying is deleted because two copies would each free the same face and library.
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool usable() const { return m_face != nullptr; }
    // The size holds for the width, draw, line_height and ascender calls that follow, so lay_out
    // and paint set it before measuring each kind of text.
    void set_size(int pixels) { FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixels)); }
    // FreeType metrics are 26.6 fixed point, and the shift drops the fraction: 1152 becomes 18
    // pixels.
    int line_height() const { return int(m_face->size->metrics.height >> 6); }
    int ascender() const { return int(m_face->size->metrics.ascender >> 6); }

    // Sums whole-pixel advances with no kerning, and skips any character that fails to load. This
    // is the same pen advance that draw uses, so the centring in paint matches what is drawn.
    int width(const std::u32string& text)
    {
        int pen = 0;
        for (const char32_t code : text)
            if (FT_Load_Char(m_face, code, FT_LOAD_DEFAULT) == 0)
                pen += int(m_face->glyph->advance.x >> 6);
        return pen;
    }

    // The text with its baseline's start at (x, baseline), blended over the pixels.
    void draw(std::vector<std::uint32_t>& pixels, int stride, int rows, const std::u32string& text, int x,
              int baseline, std::uint32_t colour)
    {
        int pen = x;
        for (const char32_t code : text) {
            if (FT_Load_Char(m_face, code, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot glyph = m_face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    // The glyph bitmap sits bitmap_left to the right of the pen and bitmap_top
                    // above the baseline. Pixels outside the buffer are skipped, so text at an
                    // edge is clipped.
                    const int px = pen + glyph->bitmap_left + int(column);
                    const int py = baseline - glyph->bitmap_top + int(row);
                    if (px < 0 || py < 0 || px >= stride || py >= rows)
                        continue;
                    // The 0–255 coverage of this pixel in the rendered glyph; pitch is the byte
                    // length of one bitmap row.
                    const unsigned cover = bitmap.buffer[row * unsigned(bitmap.pitch) + column];
                    std::uint32_t& under = pixels[std::size_t(py) * std::size_t(stride) + std::size_t(px)];
                    std::uint32_t out = 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const unsigned a = (colour >> shift) & 0xFFu, b = (under >> shift) & 0xFFu;
                        // Each channel is mixed linearly, with rounding. Text 0xF0 over background
                        // 0x38 at cover 128 gives (240·128 + 56·127 + 127) / 255 = 148.
                        out |= ((a * cover + b * (255u - cover) + 127u) / 255u) << shift;
                    }
                    under = out;
                }
            pen += int(glyph->advance.x >> 6);
        }
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The text's lines, each paragraph (a line break of the text, "\r\n" or "\n") wrapped at spaces to
// the width; a word wider than it stands alone.
std::vector<std::u32string> wrap(Font& font, const std::u32string& text, int width)
{
    std::vector<std::u32string> lines;
    std::u32string paragraph;
    // Splits at every single space, so a run of spaces yields empty words that keep their spaces
    // in the line. The loop runs while start ≤ size, so an empty paragraph still produces one
    // empty line, which keeps blank lines of the text.
    const auto flush = [&] {
        std::u32string line;
        std::size_t start = 0;
        while (start <= paragraph.size()) {
            std::size_t end = paragraph.find(U' ', start);
            if (end == std::u32string::npos)
                end = paragraph.size();
            const std::u32string word = paragraph.substr(start, end - start);
            const std::u32string longer = line.empty() ? word : line + U" " + word;
            // A non-empty line is pushed as soon as the next word would make it wider than width.
            // A word on an empty line skips this test, which is why an over-wide word stands
            // alone.
            if (!line.empty() && font.width(longer) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            start = end + 1;
        }
        lines.push_back(line);
        paragraph.clear();
    };
    for (const char32_t code : text) {
        // Every '\r' is dropped, so "\r\n" counts as one break.
        if (code == U'\r')
            continue;
        if (code == U'\n')
            flush();
        else
            paragraph.push_back(code);
    }
    // Flushes the text after the last '\n'. A text ending in '\n' therefore gets a trailing empty
    // line, and an empty text gives one empty line.
    flush();
    return lines;
}

// Computed once by lay_out and read by paint and button_at. buttons and labels run parallel to the
// caller's button list, so an index found here picks that list's answer.
struct Layout {
    int width = 0;
    int height = 0;
    std::vector<std::u32string> caption;
    std::vector<std::u32string> lines;
    int caption_line = 0;
    int text_line = 0;
    std::vector<SDL_Rect> buttons;
    std::vector<std::u32string> labels;
};

Layout lay_out(Font& font, const MessageBoxRequest& request, const std::vector<MessageBoxButton>& buttons)
{
    Layout layout;
    // The caption is wrapped and measured at its own size before the size changes for the text;
    // widest covers both.
    font.set_size(kCaptionSize);
    layout.caption_line = font.line_height();
    layout.caption = wrap(font, decode_utf8(request.caption), kMaxTextWidth);
    int widest = 0;
    for (const std::u32string& line : layout.caption)
        widest = std::max(widest, font.width(line));
    font.set_size(kTextSize);
    layout.text_line = font.line_height();
    layout.lines = wrap(font, decode_utf8(request.text), kMaxTextWidth);
    for (const std::u32string& line : layout.lines)
        widest = std::max(widest, font.width(line));
    int row = 0;
    std::vector<int> widths;
    for (const MessageBoxButton& button : buttons) {
        layout.labels.push_back(decode_utf8(button.text));
        // Labels stay at kTextSize, the size paint uses for them. row adds a gap before every
        // button except the first.
        widths.push_back(std::max(kButtonMinWidth, font.width(layout.labels.back()) + 28));
        row += widths.back() + (widths.size() > 1 ? kButtonGap : 0);
    }
    // For example, text 400 wide with two 88-pixel buttons: row = 188, so width = max(320, 440,
    // 228) = 440.
    layout.width = std::max({kMinWidth, widest + 2 * kMargin, row + 2 * kMargin});
    const int caption_height = int(layout.caption.size()) * layout.caption_line;
    const int text_height = int(layout.lines.size()) * layout.text_line;
    // From the top: margin, caption lines, a 12-pixel gap (paint adds the same 12), text lines, a
    // 20-pixel gap, the buttons, then the bottom margin.
    const int buttons_top = kMargin + caption_height + 12 + text_height + 20;
    layout.height = buttons_top + kButtonHeight + kMargin;
    // Centred in a row under the text.
    int x = (layout.width - row) / 2;
    // With width 440 and row 188, the first button starts at x = 126 and the second at 126 + 88 +
    // 12 = 226.
    for (const int width : widths) {
        layout.buttons.push_back({x, buttons_top, width, kButtonHeight});
        x += width + kButtonGap;
    }
    return layout;
}

// No clipping is done, so the rectangle must lie inside the buffer; the layout's rectangles always
// do.
void fill(std::vector<std::uint32_t>& pixels, int stride, const SDL_Rect& rect, std::uint32_t colour)
{
    for (int y = rect.y; y < rect.y + rect.h; ++y)
        std::fill_n(pixels.begin() + std::ptrdiff_t(y) * stride + rect.x, rect.w, colour);
}

// A one-pixel outline, drawn as four one-pixel-wide fills.
void frame(std::vector<std::uint32_t>& pixels, int stride, const SDL_Rect& rect, std::uint32_t colour)
{
    fill(pixels, stride, {rect.x, rect.y, rect.w, 1}, colour);
    fill(pixels, stride, {rect.x, rect.y + rect.h - 1, rect.w, 1}, colour);
    fill(pixels, stride, {rect.x, rect.y, 1, rect.h}, colour);
    fill(pixels, stride, {rect.x + rect.w - 1, rect.y, 1, rect.h}, colour);
}

// Paints the whole box into a fresh buffer. focus, hover and pressed are button indices, or -1 for
// none.
std::vector<std::uint32_t> paint(Font& font, const Layout& layout, int focus, int hover, int pressed)
{
    std::vector<std::uint32_t> pixels(std::size_t(layout.width) * std::size_t(layout.height), kBackground);
    int y = kMargin;
    font.set_size(kCaptionSize);
    for (const std::u32string& line : layout.caption) {
        // The baseline sits one ascender below the top of each line.
        font.draw(pixels, layout.width, layout.height, line, kMargin, y + font.ascender(), kCaption);
        y += layout.caption_line;
    }
    y += 12;
    font.set_size(kTextSize);
    for (const std::u32string& line : layout.lines) {
        font.draw(pixels, layout.width, layout.height, line, kMargin, y + font.ascender(), kText);
        y += layout.text_line;
    }
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        const SDL_Rect& rect = layout.buttons[i];
        const int index = int(i);
        // A pressed button shows its pressed colour even while hovered.
        fill(pixels, layout.width, rect, index == pressed ? kButtonPressed : index == hover ? kButtonHover : kButton);
        frame(pixels, layout.width, rect, index == focus ? kFocusFrame : kButtonFrame);
        const int label = font.width(layout.labels[i]);
        // Centres the label's line box in the button. With h = 30 and a line height of 18, the box
        // starts 6 pixels down and the baseline falls an ascender below that.
        const int baseline = rect.y + (rect.h - font.line_height()) / 2 + font.ascender();
        font.draw(pixels, layout.width, layout.height, layout.labels[i], rect.x + (rect.w - label) / 2, baseline,
                  kText);
    }
    return pixels;
}

// Rectangles are half-open, so a point on the right or bottom edge is outside. The result is -1
// when the point is over no button.
int button_at(const Layout& layout, int x, int y)
{
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        const SDL_Rect& rect = layout.buttons[i];
        if (x >= rect.x && y >= rect.y && x < rect.x + rect.w && y < rect.y + rect.h)
            return int(i);
    }
    return -1;
}

// The source surface borrows the pixel memory, with a pitch of width·4 for one uint32 per pixel,
// and is only read. The blit converts it to the window surface's format before the window is
// updated.
bool show(SDL_Window* window, const std::vector<std::uint32_t>& pixels, int width, int height)
{
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr)
        return false;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels.data()), width, height, 32,
                                                             width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (source == nullptr)
        return false;
    // The borrowed surface is freed in both outcomes; the pixels stay with the caller.
    const bool shown = SDL_BlitSurface(source, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(window) == 0;
    SDL_FreeSurface(source);
    return shown;
}

} // namespace

// Returns the watcher that was set before, so a caller can restore it afterwards.
DrawnBoxWatcher set_drawn_box_watcher(DrawnBoxWatcher watcher)
{
    std::lock_guard lock(g_watcher_mutex);
    DrawnBoxWatcher previous = std::move(g_watcher);
    g_watcher = std::move(watcher);
    return previous;
}

MessageAnswer drawn_message_box(const MessageBoxRequest& request, const std::vector<MessageBoxButton>& buttons)
{
    // NotShown means that no box appeared.
    if (buttons.empty() || !SDL_WasInit(SDL_INIT_VIDEO))
        return MessageAnswer::NotShown;
    // The font is loaded for each box and released on return.
    Font font;
    if (!font.usable())
        return MessageAnswer::NotShown;
    const Layout layout = lay_out(font, request, buttons);

    // Over its owner's middle, else the desktop's.
    int x = int(SDL_WINDOWPOS_CENTERED);
    int y = int(SDL_WINDOWPOS_CENTERED);
    // When sdl_window yields a window, the box is centred over it.
    if (SDL_Window* owner = sdl_window(request.owner_window)) {
        int owner_x = 0, owner_y = 0, owner_width = 0, owner_height = 0;
        SDL_GetWindowPosition(owner, &owner_x, &owner_y);
        SDL_GetWindowSize(owner, &owner_width, &owner_height);
        x = owner_x + (owner_width - layout.width) / 2;
        y = owner_y + (owner_height - layout.height) / 2;
    }
    // ALWAYS_ON_TOP keeps the box above the other windows, and SKIP_TASKBAR keeps it off the
    // taskbar.
    SDL_Window* window = SDL_CreateWindow(request.caption.c_str(), x, y, layout.width, layout.height,
                                          SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
    if (window == nullptr)
        return MessageAnswer::NotShown;
    SDL_RaiseWindow(window);
    // Where no window manager hands out the focus, the keys would go to the window under the pointer.
    SDL_SetWindowInputFocus(window);
    // Events carry a window ID; this one tells the box's own events from those of other windows.
    const Uint32 id = SDL_GetWindowID(window);

    // The last button marked return_key takes the initial focus; if none is marked, the first one
    // does.
    int focus = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].return_key)
            focus = int(i);
    // The first button marked escape_key answers. Otherwise a lone button answers, and otherwise
    // the result is NotShown, in which case Escape is ignored while closing the window still
    // yields NotShown.
    const auto escape_answer = [&] {
        for (const MessageBoxButton& button : buttons)
            if (button.escape_key)
                return button.answer;
        return buttons.size() == 1 ? buttons.front().answer : MessageAnswer::NotShown;
    };
    int hover = -1;
    int pressed = -1;
    bool answered = false;
    MessageAnswer answer = MessageAnswer::NotShown;
    // What other windows heard meanwhile, but their input: theirs once the box is gone.
    std::vector<SDL_Event> kept;
    bool redraw = true;
    while (!answered) {
        // Repaints only after a change or an expose. The watcher sees each painted frame, with the
        // button rectangles given as left, top, right and bottom (right and bottom exclusive).
        if (redraw) {
            const std::vector<std::uint32_t> pixels = paint(font, layout, focus, hover, pressed);
            if (!show(window, pixels, layout.width, layout.height)) {
                SDL_DestroyWindow(window);
                return MessageAnswer::NotShown;
            }
            redraw = false;
            DrawnBoxWatcher watcher;
            {
                std::lock_guard lock(g_watcher_mutex);
                watcher = g_watcher;
            }
            if (watcher) {
                DrawnBox drawn{id, layout.width, layout.height, pixels, {}};
                for (const SDL_Rect& rect : layout.buttons)
                    drawn.buttons.push_back({rect.x, rect.y, rect.x + rect.w, rect.y + rect.h});
                watcher(drawn);
            }
        }
        SDL_Event event;
        // Waits at most 100 ms. A timeout just loops, and nothing is repainted unless redraw is
        // set.
        if (SDL_WaitEventTimeout(&event, 100) == 0)
            continue;
        switch (event.type) {
        // The quit request is kept for the application, and the box answers as if Escape had been
        // pressed.
        case SDL_QUIT:
            kept.push_back(event);
            answer = escape_answer();
            answered = true;
            break;
        case SDL_WINDOWEVENT:
            // Window events of other windows are kept. Their mouse events fall through the cases
            // below without effect.
            if (event.window.windowID != id) {
                kept.push_back(event);
            } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                answer = escape_answer();
                answered = true;
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                redraw = true;
            } else if (event.window.event == SDL_WINDOWEVENT_LEAVE && hover >= 0) {
                hover = -1;
                redraw = true;
            }
            break;
        case SDL_KEYDOWN:
            // The box is modal: the keys are its own, whichever window has the focus.
            switch (event.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_SPACE:
                // focus always indexes a button, because the list is non-empty and every change to
                // focus is taken modulo its size.
                answer = buttons[std::size_t(focus)].answer;
                answered = true;
                break;
            case SDLK_ESCAPE:
                if (escape_answer() != MessageAnswer::NotShown) {
                    answer = escape_answer();
                    answered = true;
                }
                break;
            case SDLK_TAB:
            case SDLK_RIGHT:
                // Focus wraps around: with three buttons, Right from 2 gives 0, and Left from 0
                // gives (0 + 3 − 1) % 3 = 2.
                focus = (focus + 1) % int(buttons.size());
                redraw = true;
                break;
            case SDLK_LEFT:
                focus = (focus + int(buttons.size()) - 1) % int(buttons.size());
                redraw = true;
                break;
            default: break;
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.windowID == id) {
                const int over = button_at(layout, event.motion.x, event.motion.y);
                if (over != hover) {
                    hover = over;
                    redraw = true;
                }
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT) {
                // pressed is -1 when the press lands off every button.
                pressed = button_at(layout, event.button.x, event.button.y);
                redraw = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT) {
                const int released = button_at(layout, event.button.x, event.button.y);
                // A click answers only when the release lands on the same button as the press;
                // dragging off first cancels it.
                if (released >= 0 && released == pressed) {
                    answer = buttons[std::size_t(released)].answer;
                    answered = true;
                }
                pressed = -1;
                redraw = true;
            }
            break;
        default: break;
        }
    }
    // The window is destroyed first, so the application reads the kept events, in their original
    // order, only once the box is gone.
    SDL_DestroyWindow(window);
    for (SDL_Event& event : kept)
        SDL_PushEvent(&event);
    return answer;
}

} // namespace platform::detail

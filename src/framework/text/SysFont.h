#pragma once
// A font of the system's own faces, for the framework's defaults (edit boxes, tooltips, the
// debug overlays) and for "!sys:" font resources. Faces are found by name among the installed
// fonts, sized for the screen, and drawn anti-aliased in one flat colour onto images.
// Text is 8-bit (Windows-1251); the wide operations narrow first and then do the same.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/text/Font.h"

namespace Zest {

class ZestAppBase;

class SysFont : public Font {
public:
    // A face given by its file rather than by name: tests and build tools need metrics that do
    // not depend on the fonts installed. A file that cannot be opened as a face throws, naming it.
    struct FontFile {
        std::string mPath;
    };

    // Sized at the screen's resolution. The character set is kept for the copies; the face's
    // own character map serves every set.
    SysFont(ZestAppBase* app, const std::string& faceName, int pointSize, int charSet, bool bold,
            bool italic, bool underline);
    // Sized at 96 dots per inch, whatever the screen; the application is gZestAppBase.
    SysFont(const std::string& faceName, int pointSize, bool bold = false, bool italic = false,
            bool underline = false);
    // The same two forms over a font file.
    SysFont(ZestAppBase* app, const FontFile& file, int pointSize, bool bold, bool italic,
            bool underline);
    SysFont(const FontFile& file, int pointSize, bool bold = false, bool italic = false,
            bool underline = false);
    // Shares the face and its glyphs: a font's metrics never change.
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    // Through the 8-bit operations after narrowing to the code page.
    int GetStringWidth(const std::u16string& text) override;
    void DrawString(Graphics* g, int x, int y, const std::u16string& text, const Color& color,
                    const Rect& clip) override;

    Font* Clone() override;

    // The sum of the characters' advances, one line.
    virtual int GetStringWidthNarrow(const std::string& text);
    // Onto a memory image (display images included); any other target is left as it is. The
    // baseline is y, the left edge x (both moved by the context's translation); clip is in image
    // coordinates already. The colour's red, green and blue are drawn opaque.
    virtual void DrawStringNarrow(Graphics* g, int x, int y, const std::string& text,
                                  const Color& color, const Rect& clip);

    // The character height in pixels the face was set to.
    int GetPixelSize() const;
    // The file of the face in use; empty when no face could be found at all (such a font
    // measures 0 and draws nothing).
    const std::string& GetFacePath() const;
    int GetCharSet() const { return mCharSet; }

    ZestAppBase* mApp = nullptr; // not owned

private:
    // The face, its size and its glyphs; shared by a font and its copies.
    struct Impl_;

    void Init(ZestAppBase* app, const std::string* faceName, const FontFile* file, int pointSize,
              int dpi, bool bold, bool italic, bool underline);

    std::shared_ptr<Impl_> mImpl;
    std::int32_t mCharSet = 0;
};

} // namespace Zest

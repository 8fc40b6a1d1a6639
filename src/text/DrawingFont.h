#pragma once
// A drawing font made from a logical font description with the meaning desktop font APIs give it:
// a negative height is the character (em) height in pixels, a positive one the cell height
// (ascent + descent); a non-zero width scales glyphs horizontally so that the font's average
// character width becomes |width| pixels. Glyphs are drawn without anti-aliasing: every pixel is
// the text colour or untouched.
//
// Sizes: ascent and descent come from the font's Windows metrics (OS/2 usWinAscent/usWinDescent)
// rounded to whole pixels each; for a positive height the descent is the rest, so the cell is
// exactly the height asked for. The average character width is the lowercase-and-blank average
// the older OS/2 tables define (the desktop fonts' own xAvgCharWidth). Each glyph's advance is
// rounded to whole pixels, and a line's width is the sum. Fonts are safe to use from several
// threads; a font may be shared, though each thread having its own avoids waiting.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/Bitmap.h"

namespace velmora::text {

struct LogFont {
    int height = 0;   // < 0 em height, > 0 cell height, 0 a default size
    int width = 0;    // average character width request, magnitude counts; 0 natural
    int weight = 0;   // 0 regular .. 1000; >= 600 is bold
    bool italic = false;
    std::string face = "Times New Roman";
};

struct TextSize {
    int width = 0;   // advance width of the line
    int height = 0;  // cell height (ascent + descent)
};

class DrawingFont {
public:
    // Finds the face through fontconfig (substitutes included); synthesises missing bold/italic.
    // Throws velmora::Error only when no usable font exists at all.
    static std::shared_ptr<const DrawingFont> Make(const LogFont& description);
    virtual ~DrawingFont() = default;

    virtual const LogFont& Description() const = 0;
    virtual int Ascent() const = 0;
    virtual int Descent() const = 0;
    int CellHeight() const { return Ascent() + Descent(); }
    virtual int AverageCharWidth() const = 0;
    virtual std::string FamilyName() const = 0;  // the family actually used

    // Extent of one line of UTF-8 text (invalid sequences count as U+FFFD); an empty text is
    // 0 wide and still a cell high.
    virtual TextSize Extent(std::string_view utf8) const = 0;
    // Draws one line with its cell's top-left at (x, y), clipped to the bitmap (any position is
    // allowed). With `background` the text's cells (extent rectangle) are first painted in that
    // colour. Only colour is written; an alpha plane is left as it is.
    virtual void TextOut(Bitmap& target, int x, int y, std::string_view utf8, Color color,
                         std::optional<Color> background) const = 0;
};

// Point size <-> font height at 96 pixels per inch, halves away from zero.
int PointsToHeight(int points);  // -round(points * 96 / 72)
int HeightToPoints(int height);  // -round(height * 72 / 96)

}  // namespace velmora::text

// A retained line of text, centred in its box on every draw, black on cells of its colour;
// and the graphics-context helper that loads a font and places a text with it.
#ifndef QUILLBY_MESSAGEGRAPHIC_H
#define QUILLBY_MESSAGEGRAPHIC_H

#include <string>

#include "Constants.h"
#include "Graphic.h"
#include "GraphicPosition.h"
#include "position.h"

class MessageGraphic : public GraphicNode {
public:
    // An empty text, white, with both corners and the text location at the pixel origin.
    explicit MessageGraphic(const GraphicType& type);
    // A message graphic of its own copy of the text; drawn at once unless drawable is 0.
    MessageGraphic(const std::string& text, const color& colour, const Position& upperLeft,
                   const Position& lowerRight, unsigned long drawable);
    ~MessageGraphic() override = default;

    std::string GetMessage() const { return MessageText; }
    // Stores the text; the next draw places and draws it.
    void SetMessage(const std::string& text) { MessageText = text; }
    // In bytes, not characters: a UTF-8 "é" counts two.
    int GetMessageLength() const;
    // The left end of the text's baseline as placed by the latest draw; the pixel origin
    // before the first.
    GraphicPosition GetLocation() const { return TextLocation; }
    // Places a text of this pixel size (the height is the font's ascent plus descent) with
    // its middle on the box's middle and its baseline half its height below that. The
    // corner sums are halved toward zero, the size's halves dropping their remainder.
    void SetTextLocation(unsigned int width, unsigned int height);

    // Loads WindowFont every time; on a server without it the text is drawn in the server's
    // default font and colours where the previous draw placed it. A colour that is none of the
    // eight draws nothing.
    void Draw(unsigned long drawable) override;

private:
    std::string MessageText;
    GraphicPosition TextLocation;
};

#endif

// Declared once Xlib has been read, as they name the font record only by a typedef:
// <quillby/xlib.h> reads this header again after Xlib, whichever came first.
#if defined(_X11_XLIB_H_) && !defined(QUILLBY_MESSAGEGRAPHIC_XLIB_H)
#define QUILLBY_MESSAGEGRAPHIC_XLIB_H
// Places the whole text in the graphic's box, measured as it is drawn: ASCII in the font, other
// UTF-8 character by character, from the font's ISO 10646 form where the server has one.
void PlaceText(MessageGraphic& graphic, const std::string& text, XFontStruct* font);

// Loads the font into *font and places the text in the graphic with it, then makes a context
// on the drawable with the two pixels and that font. When the font is missing: messages,
// the toolkit gives up, *font null and a context with the server's defaults, the graphic
// unplaced. The caller frees the context and then the font.
GC GetGraphicsContext(unsigned long drawable, unsigned long foreground, unsigned long background,
                      const std::string& text, MessageGraphic* graphic, XFontStruct** font,
                      const std::string& fontName);
#endif

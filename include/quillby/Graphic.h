// Retained graphics: the base that remembers a graphic's kind, colour and bounding box and
// the node that links it into a GraphicManager; and the helpers shared by every drawing
// operation, graphics contexts and fonts.
#ifndef QUILLBY_GRAPHIC_H
#define QUILLBY_GRAPHIC_H

#include <string>

#include "Constants.h"
#include "GraphicPosition.h"
#include "position.h"
#include "XForward.h"

// A new context (a GC) on the drawable with these two pixels; the caller frees it with XFreeGC.
_XGC* GetGraphicsContext(unsigned long drawable, unsigned long foreground,
                         unsigned long background);

// What a graphic counts as. The code, not the class, decides: a button graphic is not a
// message graphic although it derives from one.
enum GraphicType : int {
    MessageGraphicType = 1,
    EllipseGraphicType = 3,
    ButtonGraphicType = 5,
    BitmapGraphicType = 6
};

// Something that draws itself on request into any drawable, a window or a pixmap. Its
// corners are pixels relative to the drawable's origin, converted once when it is built.
class Graphic {
public:
    // White, with both corners at the pixel origin.
    explicit Graphic(const GraphicType& type);
    // Each coordinate of the two corners converted to pixels on its own.
    Graphic(const GraphicType& type, const color& colour, const Position& upperLeft,
            const Position& lowerRight);
    virtual ~Graphic() = default;

    virtual void Draw(unsigned long drawable) = 0;

    // The setters only store: nothing is validated, reordered or redrawn.
    void SetType(const GraphicType& type) { Type = type; }
    GraphicType GetType() const { return Type; }
    void SetColor(const color& colour) { Colour = colour; }
    color GetColor() const { return Colour; }
    void SetUpperLeft(const GraphicPosition& upperLeft) { UpperLeft = upperLeft; }
    void SetLowerRight(const GraphicPosition& lowerRight) { LowerRight = lowerRight; }
    GraphicPosition GetUpperLeft() const { return UpperLeft; }
    GraphicPosition GetLowerRight() const { return LowerRight; }
    void SetLocation(const GraphicPosition& upperLeft, const GraphicPosition& lowerRight);
    void SetLocationWithConversion(const Position& upperLeft, const Position& lowerRight);

private:
    GraphicType Type;
    color Colour;
    GraphicPosition UpperLeft;
    GraphicPosition LowerRight;
};

// A graphic that a GraphicManager can hold. The next link does not own: the list does.
class GraphicNode : public Graphic {
public:
    explicit GraphicNode(const GraphicType& type);
    GraphicNode(const GraphicType& type, const color& colour, const Position& upperLeft,
                const Position& lowerRight);
    ~GraphicNode() override = default;

    void SetNext(GraphicNode* next) { Next = next; }
    // Null at the end of a list and in a node that is in no list.
    GraphicNode* GetNext() const { return Next; }

private:
    GraphicNode* Next;
};

#endif

// Declared once Xlib has been read, as it names the font record only by a typedef:
// <quillby/xlib.h> reads this header again after Xlib, whichever came first.
#if defined(_X11_XLIB_H_) && !defined(QUILLBY_GRAPHIC_XLIB_H)
#define QUILLBY_GRAPHIC_XLIB_H
// Loads a core font into *font (null on failure, with a message); 1 if loaded, else 0. The
// caller frees the font with XFreeFont.
int LoadFont(XFontStruct** font, const std::string& name);
#endif

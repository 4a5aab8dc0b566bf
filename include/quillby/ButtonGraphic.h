// A push-button face: a grey rectangle with a four-pixel bevel and a centred label.
#ifndef QUILLBY_BUTTONGRAPHIC_H
#define QUILLBY_BUTTONGRAPHIC_H

#include <string>

#include "MessageGraphic.h"
#include "position.h"
#include "XForward.h"

// The face, 75 × 35 pixels, is always drawn at the drawable's origin. The upper-left corner is
// the far corner of the label's frame, which runs from the origin; the lower-right corner and
// the colour play no part in drawing. The caller makes the pressed look by exchanging the
// bevel pixels and moving the frame corner.
class ButtonGraphic : public MessageGraphic {
public:
    // No label; both bevels in the screen's black.
    ButtonGraphic();
    // The bevel pixels are X pixel values; drawn at once unless drawable is 0.
    ButtonGraphic(const std::string& label, const Position& upperLeft, const Position& lowerRight,
                  unsigned long topLeftPixel, unsigned long bottomRightPixel,
                  unsigned long drawable);
    ~ButtonGraphic() override = default;

    // Loads ButtonFont every time; on a server without it only the face and the bevels are
    // drawn. The corners read the same afterwards.
    void Draw(unsigned long drawable) override;

private:
    void DrawBevels(unsigned long drawable, _XGC* context) const;
    // FontStruct is XFontStruct, which Xlib declares without a tag: a template, defined where it is
    // used, so that this header needs no Xlib.
    template <typename FontStruct>
    void DrawLabel(unsigned long drawable, _XGC* context, FontStruct* font);

    unsigned long TopLeftPixel;
    unsigned long BottomRightPixel;
};

#endif

// A windowless control that fills its parent's client area with a two-colour
// gradient of 256 solid bands. System colours are blended through the RGB
// values of the user's colour scheme.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "framework/win/Controls.h"

enum TGradDirection { gdUpDown, gdLeftRight };

// Colour components as read; only their low 8 bits make a colour.
struct TColorParts {
    uint32_t R = 0, G = 0, B = 0;
    bool operator==(const TColorParts& o) const { return R == o.R && G == o.G && B == o.B; }
};

class TGradient : public TGraphicControl {
public:
    explicit TGradient(TWinControl* parent);

    // Each setter recomputes the bands and paints at once.
    TColor ColorStart() const { return colorStart_; }
    void SetColorStart(TColor color);
    TColor ColorEnd() const { return colorEnd_; }
    void SetColorEnd(TColor color);
    TGradDirection Direction() const { return direction_; }
    void SetDirection(TGradDirection direction);
    bool Swap() const { return swap_; }
    void SetSwap(bool swap);

    // RGB colours of bands 0 to 255.
    const std::array<COLORREF, 256>& BandColors() const { return bandColors_; }
    void ComputeBandColors();

    void Paint(HDC dc, const RECT& bounds) override;
    // Erasing is left out: the bands cover everything.
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Changed();

    TColor colorStart_ = clBlack;
    TColor colorEnd_ = clBlue;
    TGradDirection direction_ = gdUpDown;
    bool swap_ = false;
    std::array<COLORREF, 256> bandColors_{};
};

// The components of a colour; a system colour of the scheme table through the
// user's colour scheme when it has a value, else the colour's own bytes.
TColorParts SplitColor(TColor color);
// One value of HKEY_CURRENT_USER "Control Panel\Colors"; empty when missing.
std::string ReadSystemColor(const std::string& name);
// "R G B": the first three runs of digits between single spaces.
TColorParts ParseRGBText(const std::string& text);

/*
 * Turns two TColor values into 256 band colours and paints them as stripes across or down the
 * control. A colour whose value is a system-colour code is replaced by the RGB triple the user's
 * colour scheme stores under the matching registry name, when there is one; any other colour is
 * split into its own bytes. ComputeBandColors runs in the constructor and after every setter, so
 * Paint only reads bandColors_. Each component steps from the first colour to the last in fixed
 * point scaled by 10000.
 */
#include "components/Gradient.h"

#include "framework/win/Registry.h"

namespace {

// Value names of system colours 1 to 24 (index 0, the scroll bar, is not
// looked up). The highlight pair is stored as "Hilight" and "HilightText".
const char* const kSchemeNames[] = {
    "Background",     "ActiveTitle",    "InactiveTitle", "Menu",          "Window",
    "WindowFrame",    "MenuText",       "WindowText",    "TitleText",     "ActiveBorder",
    "InactiveBorder", "AppWorkspace",   "Hilight",       "HilightText",   "ButtonFace",
    "ButtonShadow",   "GrayText",       "ButtonText",    "InactiveTitleText", "ButtonHilight",
    "ButtonDkShadow", "ButtonLight",    "InfoText",      "InfoWindow",
};

const char* SchemeName(TColor color) {
    // A system colour has 0x80 in the top byte and its index in the low byte: 0x8000000D gives
    // index 13 and the name at position 12, "Hilight". Index 0 and indexes above 24 give no name
    // and are split as plain bytes.
    if ((color & 0xFFFFFF00u) != 0x80000000u) return nullptr;
    uint32_t index = color & 0xFF;
    return index >= 1 && index <= 24 ? kSchemeNames[index - 1] : nullptr;
}

// (first - last) * 10000 / 255 rounded to the nearest integer; the quotient is
// never halfway between two.
int64_t Step(int64_t first, int64_t last) {
    int64_t n = (first - last) * 10000;
    return n >= 0 ? (n + 127) / 255 : -((-n + 127) / 255);
}

}  // namespace

std::string ReadSystemColor(const std::string& name) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKeyReadOnly("Control Panel\\Colors");  // a missing key reads as empty
    return reg.ReadString(name);
}

// A space ends a component, so a doubled space leaves one at zero: "1  2 3" gives R 1, G 0, B 2,
// and the 3 is never read. Components the text runs out before stay zero.
TColorParts ParseRGBText(const std::string& text) {
    TColorParts parts;
    uint32_t* components[] = {&parts.R, &parts.G, &parts.B};
    size_t pos = 0;
    for (uint32_t* c : components) {
        while (pos < text.size()) {
            char ch = text[pos++];
            if (ch == ' ') break;
            // Anything but digits and spaces is no part of the format and adds nothing.
            if (ch >= '0' && ch <= '9') *c = *c * 10 + static_cast<uint32_t>(ch - '0');
        }
    }
    return parts;
}

TColorParts SplitColor(TColor color) {
    if (const char* name = SchemeName(color)) {
        std::string text = ReadSystemColor(name);
        // An empty or missing registry value falls back to the colour's own bytes.
        if (!text.empty()) return ParseRGBText(text);
    }
    // Red is the low byte: 0x00336699 gives R 0x99, G 0x66, B 0x33.
    return TColorParts{color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
}

TGradient::TGradient(TWinControl* parent) : TGraphicControl(parent) {
    SetAlign(alClient);
    ComputeBandColors();
}

void TGradient::ComputeBandColors() {
    TColorParts end = SplitColor(colorEnd_);
    TColorParts start = SplitColor(colorStart_);
    TColorParts first = swap_ ? end : start;
    TColorParts last = swap_ ? start : end;
    // Only the low byte of a parsed component counts, so a scheme value of 300 acts as 44.
    int64_t f[3] = {first.R & 0xFF, first.G & 0xFF, first.B & 0xFF};
    int64_t l[3] = {last.R & 0xFF, last.G & 0xFF, last.B & 0xFF};
    int64_t step[3], acc[3];
    for (int x = 0; x < 3; ++x) {
        step[x] = Step(f[x], l[x]);
        // Band i is acc / 10000 after i steps, truncated. Black to red gives step -10000 for red,
        // so band i has red i.
        acc[x] = f[x] * 10000;
    }
    bandColors_[0] = RGB(f[0], f[1], f[2]);
    for (int i = 1; i <= 254; ++i) {
        for (int x = 0; x < 3; ++x) acc[x] -= step[x];
        bandColors_[i] = RGB(acc[0] / 10000, acc[1] / 10000, acc[2] / 10000);
    }
    // Set exactly, since 254 rounded steps need not land on it: from 0 to 1 the step is -39, band
    // 254 still has 0 and only band 255 has 1.
    bandColors_[255] = RGB(l[0], l[1], l[2]);
}

void TGradient::Paint(HDC dc, const RECT& bounds) {
    bool across = direction_ == gdLeftRight;
    int extent = across ? bounds.right - bounds.left : bounds.bottom - bounds.top;
    // Band size in single precision: its rounding decides which band ends up
    // on a row when bands are thinner than a pixel.
    float w = static_cast<float>(extent * (1.0L / 255));
    // Every band is the same whole number of pixels, one more than the truncated band size; from
    // band 1 on, band i starts at (i - 1) * w truncated. With an extent of 510, w is 2, each band
    // is 3 pixels and band 255 covers 508 to 510.
    int length = static_cast<int>(static_cast<double>(w) + 1);
    int pos = 0;
    // The stock DC brush takes its colour from SetDCBrushColor, so no brush is created or deleted
    // per band; the DC's own brush colour is put back after the loop.
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    COLORREF oldColor = GetDCBrushColor(dc);
    for (int i = 0; i <= 255; ++i) {
        RECT r = across ? RECT{bounds.left + pos, bounds.top, bounds.left + pos + length, bounds.bottom}
                        : RECT{bounds.left, bounds.top + pos, bounds.right, bounds.top + pos + length};
        SetDCBrushColor(dc, bandColors_[i]);
        FillRect(dc, &r, brush);
        pos = static_cast<int>(i * static_cast<double>(w));
    }
    SetDCBrushColor(dc, oldColor);
}

bool TGradient::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_ERASEBKGND) {
        // A nonzero result tells the system the background is erased.
        result = 1;
        return true;
    }
    return TGraphicControl::HandleMessage(msg, wParam, lParam, result);
}

// The bands are recomputed before the paint that reads them.
void TGradient::Changed() {
    ComputeBandColors();
    PaintNow();
}

void TGradient::SetColorStart(TColor color) {
    colorStart_ = color;
    Changed();
}

void TGradient::SetColorEnd(TColor color) {
    colorEnd_ = color;
    Changed();
}

void TGradient::SetDirection(TGradDirection direction) {
    direction_ = direction;
    Changed();
}

void TGradient::SetSwap(bool swap) {
    swap_ = swap;
    Changed();
}

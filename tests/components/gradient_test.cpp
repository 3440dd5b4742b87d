/*
 * Tests TGradient's band colours, its reading of system colours from the user's scheme in the
 * registry, how its bands are laid onto a device context and how it fits its parent form. Surface
 * is a 32-bit top-down memory bitmap whose pixels are read back after Paint. GradientTest puts a
 * fresh TGradient on a new form for each test. Registry changes go through ScopedValue, or through
 * a HKEY_CURRENT_USER redirected to a test key, so the shared scheme is put back before each test
 * ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "components/Gradient.h"
#include "framework/win/Forms.h"
#include "framework/win/Registry.h"
#include "tests/components/ComponentsTestUtil.h"

using testutil::ScopedValue;

namespace {

// The scheme's colours are stored here as "R G B" strings under HKEY_CURRENT_USER.
const char* const kColors = "Control Panel\\Colors";

// A 32-bit top-down DIB to paint into and read back.
class Surface {
public:
    // The negative height makes row 0 the top row, so At(x, y) reads bits_ at y * width + x.
    Surface(int width, int height, COLORREF fill) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bmp_);
        RECT all{0, 0, width, height};
        HBRUSH b = CreateSolidBrush(fill);
        FillRect(dc_, &all, b);
        DeleteObject(b);
    }
    ~Surface() {
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF At(int x, int y) const {
        // Makes earlier GDI drawing reach the bits before they are read.
        GdiFlush();
        uint32_t v = bits_[static_cast<size_t>(y) * width_ + x];
        // A DIB pixel keeps blue in the low byte and red in bits 16 to 23; RGB puts them back in
        // COLORREF order.
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
    uint32_t* bits_ = nullptr;
};

class GradientTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = new TForm(Application);
        grad_ = new TGradient(form_);
    }
    void TearDown() override { form_->Free(); }

    TForm* form_;
    TGradient* grad_;
};

}  // namespace

TEST_F(GradientTest, BandColors) {
    struct Case {
        const char* what;
        TColor start, end;
        bool swap;
        std::vector<std::pair<int, COLORREF>> bands;
    } cases[] = {
        {"defaults", clBlack, clBlue, false,
         {{0, RGB(0, 0, 0)}, {1, RGB(0, 0, 1)}, {128, RGB(0, 0, 128)}, {254, RGB(0, 0, 254)}, {255, RGB(0, 0, 255)}}},
        {"blue to black", clBlue, clBlack, false, {{0, RGB(0, 0, 255)}, {1, RGB(0, 0, 254)}, {254, RGB(0, 0, 1)}, {255, 0}}},
        {"one step: Step 39 keeps every inner band at 0", RGB(1, 0, 0), RGB(0, 0, 0), false,
         {{0, RGB(1, 0, 0)}, {1, 0}, {127, 0}, {254, 0}, {255, 0}}},
        // 100 to 0: Step is 3921.57 rounded to 3922, so band 51 is 79 (80 if truncated).
        {"rounded step", RGB(100, 0, 0), RGB(0, 0, 0), false, {{50, RGB(80, 0, 0)}, {51, RGB(79, 0, 0)}}},
        {"three channels", RGB(200, 10, 77), RGB(3, 250, 77), false,
         {{1, RGB(199, 10, 77)}, {128, RGB(101, 130, 77)}, {254, RGB(3, 249, 77)}, {255, RGB(3, 250, 77)}}},
        {"the scroll-bar colour counts as black", clScrollBar, clBlue, false, {{0, 0}, {1, RGB(0, 0, 1)}}},
        {"swap", clBlack, clBlue, true, {{0, RGB(0, 0, 255)}, {1, RGB(0, 0, 254)}, {255, 0}}},
    };
    // The cases share one gradient in turn, so each sets all three properties.
    for (const auto& c : cases) {
        grad_->SetColorStart(c.start);
        grad_->SetColorEnd(c.end);
        grad_->SetSwap(c.swap);
        for (const auto& band : c.bands)
            EXPECT_EQ(grad_->BandColors()[band.first], band.second) << c.what << ", band " << band.first;
    }

    // Swapped defaults are blue to black throughout; equal ends are one colour.
    grad_->SetSwap(false);
    grad_->SetColorStart(clBlue);
    grad_->SetColorEnd(clBlack);
    auto blueToBlack = grad_->BandColors();
    grad_->SetColorStart(clBlack);
    grad_->SetColorEnd(clBlue);
    grad_->SetSwap(true);
    // Swap exchanges the ends, so black to blue swapped matches blue to black band for band.
    EXPECT_EQ(grad_->BandColors(), blueToBlack);
    grad_->SetSwap(false);
    grad_->SetColorStart(RGB(12, 34, 56));
    grad_->SetColorEnd(RGB(12, 34, 56));
    // Equal ends give a zero step, so every band is the start colour.
    for (COLORREF c : grad_->BandColors()) EXPECT_EQ(c, RGB(12, 34, 56));
}

TEST(ColorScheme, ParseRGBText) {
    struct Case {
        const char* text;
        TColorParts parts;
    } cases[] = {
        {"0 128 128", {0, 128, 128}},
        {"10  20 30", {10, 0, 20}},  // two blanks: an empty green
        {"255 255", {255, 255, 0}},
        {"", {0, 0, 0}},
        {"1 2 3 4", {1, 2, 3}},
        {"300 0 0", {300, 0, 0}},
        {"1x2 3\t4", {12, 34, 0}},  // other characters add nothing
    };
    // Only single spaces separate components, so a tab joins digits, a missing component is 0 and
    // a fourth one is ignored.
    for (const auto& c : cases) EXPECT_EQ(ParseRGBText(c.text), c.parts) << c.text;
}

TEST_F(GradientTest, SystemColoursComeFromTheUsersScheme) {
    // A system colour: the high bit set, its index 0x18 in the low byte.
    const TColor infoWindow = 0x80000018;
    {
        ScopedValue v(kColors, "InfoWindow", "0 128 128");
        // ReadSystemColor returns the stored text unparsed.
        EXPECT_EQ(ReadSystemColor("InfoWindow"), "0 128 128");
        EXPECT_EQ(SplitColor(infoWindow), (TColorParts{0, 128, 128}));
        grad_->SetColorStart(infoWindow);
        EXPECT_EQ(grad_->BandColors()[0], RGB(0, 128, 128));
    }
    {
        // Only the low 8 bits of a component count: 300 is 44.
        ScopedValue v(kColors, "InfoWindow", "300 0 0");
        grad_->SetColorEnd(infoWindow);
        EXPECT_EQ(grad_->BandColors()[255], RGB(44, 0, 0));
    }
    {
        // An empty value falls back to the colour's own bytes: its index as red.
        ScopedValue v(kColors, "InfoWindow", "");
        EXPECT_EQ(SplitColor(infoWindow), (TColorParts{0x18, 0, 0}));
    }
    EXPECT_EQ(SplitColor(0x80000019), (TColorParts{0x19, 0, 0}));  // not in the scheme table
    EXPECT_EQ(SplitColor(RGB(1, 2, 3)), (TColorParts{1, 2, 3}));
    {
        ScopedValue v(kColors, "InfoWindow", "");
        HKEY key;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kColors, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
        DWORD number = 5;
        RegSetValueExA(key, "InfoWindow", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), sizeof number);
        RegCloseKey(key);
        // A value that is not a string makes SplitColor throw an ERegistryException that names the
        // value.
        try {
            SplitColor(infoWindow);
            ADD_FAILURE() << "no error";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Invalid data type for 'InfoWindow'");
        }
    }
}

TEST_F(GradientTest, TheHighlightPairIsReadUnderItsStoredNames) {
    // This process's HKEY_CURRENT_USER is pointed at a key of its own, so the
    // shared prefix's selection colours stay as they are.
    HKEY user;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ZoakTests\\ColorUser", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &user, nullptr),
              ERROR_SUCCESS);
    // Until the override is reset with null below, every HKEY_CURRENT_USER access of this process,
    // TRegistry's included, lands under ColorUser.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, user), ERROR_SUCCESS);
    TColorParts highlight, highlightText, missingKey;
    {
        TRegistry reg;
        reg.OpenKey(kColors, true);
        // Hilight and HilightText are the names clHighlight and clHighlightText are read under.
        reg.WriteString("Hilight", "1 2 3");
        reg.WriteString("HilightText", "4 5 6");
    }
    highlight = SplitColor(clHighlight);
    highlightText = SplitColor(clHighlightText);
    {
        TRegistry reg;
        reg.DeleteKey("Control Panel");
    }
    missingKey = SplitColor(clHighlight);  // no colour key at all
    // The override is undone before the deletes, so they reach the real HKEY_CURRENT_USER and
    // remove the test keys there.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(user);
    TRegistry().DeleteKey("\\Software\\ZoakTests\\ColorUser");
    testutil::DeleteTestKey("ColorUser");

    EXPECT_EQ(highlight, (TColorParts{1, 2, 3}));
    EXPECT_EQ(highlightText, (TColorParts{4, 5, 6}));
    // With no colour key the fallback is the colour's index as red, 0x0D for the highlight colour.
    EXPECT_EQ(missingKey, (TColorParts{0x0D, 0, 0}));
}

TEST_F(GradientTest, BandGeometry) {
    // With the default colours band i is blue i, so a pixel names its band.
    auto band = [](COLORREF c) { return static_cast<int>(GetBValue(c)); };
    const COLORREF sentinel = RGB(255, 0, 255);

    {
        // 255 high: W is 1 and L is 2, so row r shows band r + 1 and band 0 never shows.
        Surface s(4, 255, sentinel);
        grad_->Paint(s.dc(), RECT{0, 0, 4, 255});
        // Column 2 lies inside the bands, away from the edges.
        for (int r = 0; r < 255; ++r) ASSERT_EQ(band(s.At(2, r)), r + 1) << "row " << r;
    }
    {
        // 100 high, placed 10 rows down: two or three bands per row, the last wins.
        Surface s(4, 120, sentinel);
        // The rectangle starts at row 10, so rows 9 and 110, just outside it, must keep the
        // sentinel.
        grad_->Paint(s.dc(), RECT{0, 10, 4, 110});
        struct {
            int row, band;
        } rows[] = {{0, 3}, {1, 6}, {19, 51}, {20, 54}, {98, 253}, {99, 255}};
        for (const auto& r : rows) EXPECT_EQ(band(s.At(1, 10 + r.row)), r.band) << "row " << r.row;
        // Band numbers rise strictly from each row to the next, so no row repeats or goes back.
        for (int r = 1; r < 100; ++r) EXPECT_GT(band(s.At(1, 10 + r)), band(s.At(1, 9 + r))) << "row " << r;
        EXPECT_EQ(s.At(1, 9), sentinel);
        EXPECT_EQ(s.At(1, 110), sentinel);
        EXPECT_EQ(s.At(3, 50), s.At(0, 50));  // a band spans the whole width
    }
    {
        // Left to right, columns take the place of rows: 100 wide gives the same bands as 100 high
        // above.
        grad_->SetDirection(gdLeftRight);
        Surface s(100, 3, sentinel);
        grad_->Paint(s.dc(), RECT{0, 0, 100, 3});
        EXPECT_EQ(band(s.At(0, 1)), 3);
        EXPECT_EQ(band(s.At(19, 2)), 51);
        EXPECT_EQ(band(s.At(99, 0)), 255);
    }
}

TEST_F(GradientTest, FillsItsParentAndAnswersEraseBackground) {
    // Resizing the form's client area resizes the gradient to match.
    form_->SetClientSize(200, 255);
    EXPECT_EQ(grad_->Width(), 200);
    EXPECT_EQ(grad_->Height(), 255);
    LRESULT result = 0;
    // Returning 1 for WM_ERASEBKGND reports the background as erased, so it is not filled before
    // painting.
    EXPECT_TRUE(grad_->HandleMessage(WM_ERASEBKGND, 0, 0, result));
    EXPECT_EQ(result, 1);

    // The form paints it through its own painting path.
    Surface s(200, 255, RGB(255, 0, 255));
    // WM_PRINTCLIENT makes the form paint its client area, the gradient included, into the given
    // DC.
    SendMessageA(form_->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(s.dc()), PRF_CLIENT);
    // At 255 rows high, row r shows band r + 1, so its blue is r + 1.
    for (int r : {0, 100, 254}) EXPECT_EQ(s.At(100, r), RGB(0, 0, r + 1)) << "row " << r;
}

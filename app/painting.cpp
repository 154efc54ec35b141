/*
 * Paints the program's look with GDI and answers the messages that ask for colours. The fonts and
 * brushes live in the shared Shell, so createFonts and createBrushes have to run before the
 * painting and colour functions that read them. Buttons are drawn in two steps: buttonHoverProc
 * marks a button with a window property and invalidates it, and drawOwnerButton later reads that
 * mark with the item state to choose the face. Labels and buttons sit on the window's gradient, so
 * both work out which slice of it lies behind them from their place in the parent. The subclass
 * procedures pass what they don't handle to the class procedures saved in Shell by the two install
 * functions.
 */
#include "app/painting.h"

#include <dwmapi.h>

#include <cmath>
#include <vector>

#include "app/dpi_scale.h"
#include "app/keyboard.h"
#include "app/main_layout.h"
#include "app/settings_window.h"
#include "app/shell_texts.h"
#include "platform/utf8_wide.h"

namespace quillmere {

namespace {

// Only the presence of this property counts: set means the mouse is over the button. The same
// string has to be used to set, read and remove it.
constexpr wchar_t HotProperty[] = L"payname.hot";

// Older SDK headers lack the Windows 11 attributes; their numbers are fixed.
constexpr DWORD DarkModeAttribute = 20;     // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr DWORD BorderColourAttribute = 34;  // DWMWA_BORDER_COLOR
constexpr DWORD CaptionColourAttribute = 35;  // DWMWA_CAPTION_COLOR
constexpr DWORD TextColourAttribute = 36;     // DWMWA_TEXT_COLOR

HFONT makeFont(int height, BYTE family, const wchar_t* face, int dpi) {
  // A negative height asks CreateFontW for a character height; a positive one would mean the whole
  // cell, which gives smaller letters for the same number.
  return CreateFontW(-scalePx(height, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     static_cast<DWORD>(family | DEFAULT_PITCH), face);
}

// A GDI object selected into a device context for one scope, then deleted.
class Selected {
 public:
  // Pass owned as false for stock objects and for fonts kept elsewhere, such as those in Shell,
  // because the destructor deletes whatever it owns.
  Selected(HDC dc, HGDIOBJ object, bool owned = true)
      : dc_(dc), object_(object), owned_(owned), previous_(SelectObject(dc, object)) {}
  ~Selected() {
    // The old object goes back first because GDI can't properly delete an object that is still
    // selected. Nested instances unwind in reverse order, so each one restores what it found.
    SelectObject(dc_, previous_);
    if (owned_) DeleteObject(object_);
  }
  // A copy would restore the context twice and delete the same object twice.
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  bool owned_;
  HGDIOBJ previous_;
};

int clientHeight(HWND window) {
  RECT client{};
  // A null window or a failed call gives 0, which the callers pass on to backgroundColourAt as the
  // height.
  if (!window || !GetClientRect(window, &client)) return 0;
  return client.bottom - client.top;
}

// The control's rectangle in its parent's client coordinates.
RECT rectInParent(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  // The RECT is handed over as two points, its top-left and bottom-right corners, hence the count
  // of 2. HWND_DESKTOP means the input is in screen coordinates, which is what GetWindowRect
  // returns.
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

RECT toRect(const Box& box) {
  return {box.x, box.y, box.right(), box.bottom()};
}

std::wstring windowText(HWND window, int limit) {
  // One extra place holds the terminating null, so a text of exactly limit characters fits whole
  // and a longer one is cut there. An empty text and a failed read both come back as an empty
  // string.
  std::vector<wchar_t> buffer(static_cast<std::size_t>(limit) + 1);
  const int got = GetWindowTextW(window, buffer.data(), limit + 1);
  return std::wstring(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
}

// The DPI of the window a control sits in: the settings window follows its own monitor.
int dpiOfRoot(HWND control) {
  HWND root = GetAncestor(control, GA_ROOT);
  return root && root == shell().settings ? settingsWindowDpi() : shell().dpi;
}

void drawGear(HDC dc, int cx, int cy, COLORREF colour, int dpi) {
  const auto px = [dpi](int n) { return scalePx(n, dpi); };
  Selected pen(dc, CreatePen(PS_SOLID, px(2), colour));
  Selected brush(dc, GetStockObject(HOLLOW_BRUSH), false);
  const int inner = px(5), outer = px(10);
  // Ellipse leaves out its right and bottom edges, so the extra 1 keeps the circle centred: with
  // cx 100 and inner 5 it gets 95 and 106 and covers 95 to 105.
  Ellipse(dc, cx - inner, cy - inner, cx + inner + 1, cy + inner + 1);
  for (int k = 0; k < 8; ++k) {
    // Eight teeth, 45 degrees apart, run from the inner circle to the outer radius. For k = 1 with
    // radii 5 and 10, the cosine and sine are about 0.707, so the line goes from (cx+3, cy+3) to
    // (cx+7, cy+7). The casts cut towards zero, so the opposite tooth, k = 5, gets the same
    // offsets with the sign turned.
    const double angle = k * 45.0 * 3.14159265358979323846 / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    MoveToEx(dc, cx + static_cast<int>(inner * c), cy + static_cast<int>(inner * s), nullptr);
    LineTo(dc, cx + static_cast<int>(outer * c), cy + static_cast<int>(outer * s));
  }
}

void drawEye(HDC dc, int cx, int cy, COLORREF colour, bool hidden, int dpi) {
  const auto px = [dpi](int n) { return scalePx(n, dpi); };
  Selected pen(dc, CreatePen(PS_SOLID, px(2), colour));
  {
    // The inner scope puts the previous brush back before the pupil's solid brush is selected; the
    // pen stays selected for the outline, the pupil and the stroke.
    Selected brush(dc, GetStockObject(HOLLOW_BRUSH), false);
    Ellipse(dc, cx - px(9), cy - px(6), cx + px(9) + 1, cy + px(6) + 1);
  }
  {
    Selected brush(dc, CreateSolidBrush(colour));
    Ellipse(dc, cx - px(3), cy - px(3), cx + px(3) + 1, cy + px(3) + 1);
  }
  // The stroke from bottom left to top right marks the password as masked; drawOwnerButton passes
  // the opposite of showPassword.
  if (hidden) {
    MoveToEx(dc, cx - px(9), cy + px(6), nullptr);
    LineTo(dc, cx + px(9), cy - px(6));
  }
}

LRESULT CALLBACK buttonHoverProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE: {
      // Windows sends one WM_MOUSELEAVE per request and then forgets it, so the request is made
      // again on each move. Without it the hot mark would stay after the mouse has gone.
      TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, button, 0};
      TrackMouseEvent(&track);
      // Repainting happens only on the move that enters the button; later moves find the property
      // set and skip it.
      if (!GetPropW(button, HotProperty)) {
        SetPropW(button, HotProperty, reinterpret_cast<HANDLE>(1));
        InvalidateRect(button, nullptr, FALSE);
      }
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return 0;
    }
    case WM_MOUSELEAVE:
      RemovePropW(button, HotProperty);
      InvalidateRect(button, nullptr, FALSE);
      return 0;
    case WM_SETCURSOR:
      // Returning TRUE stops further handling, which would otherwise set the cursor back to the
      // class's arrow. Other hit areas go to the class procedure.
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_NCDESTROY:
      // A window's properties have to be removed before it is gone, and this is its last message.
      // Removing one that was never set does no harm.
      RemovePropW(button, HotProperty);
      break;
    case WM_SETFOCUS:
      noteFocus(button);
      break;
    case WM_ENABLE:
      if (wParam) {
        // The class procedure handles the enabling first, so focusReturnsTo is called when the
        // button has already taken its new state. Disabling, with wParam 0, takes the ordinary
        // path below.
        const LRESULT result = CallWindowProcW(shell().buttonClassProc, button, message, wParam, lParam);
        focusReturnsTo(button);
        return result;
      }
      break;
    default:
      break;
  }
  return CallWindowProcW(shell().buttonClassProc, button, message, wParam, lParam);
}

void paintLabel(HWND label) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(label, &paint);
  RECT client{};
  GetClientRect(label, &client);
  const RECT inParent = rectInParent(label);
  const int height = clientHeight(GetParent(label));
  // The label fills itself with the slice of the parent's gradient that lies behind it, so its
  // edges don't show. The last row inside the label is bottom - 1, since a RECT's bottom lies just
  // outside it.
  fillVerticalGradient(dc, client, backgroundColourAt(height, inParent.top),
                       backgroundColourAt(height, inParent.bottom - 1));
  const bool version = GetDlgCtrlID(label) == VersionLabel;
  // The variable shares its name with the namespace; this compiles because a name before :: is
  // looked up only among namespaces and types.
  const Rgb colour =
      version && shell().updateAvailable ? colour::UpdateNotice : colour::Value;
  const std::wstring text = windowText(label, 639);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
  // Without a font of its own the label draws in the context's default one, and previous stays
  // null so that nothing is put back below.
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colorRef(colour));
  // The version is one vertically centred line, while the other label wraps over as many lines as
  // it needs. DT_NOPREFIX keeps an ampersand in the text from turning into an underline.
  const UINT format = version ? DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX : DT_WORDBREAK | DT_NOPREFIX;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
  if (previous) SelectObject(dc, previous);
  EndPaint(label, &paint);
}

LRESULT CALLBACK labelPaintProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Claims the background is erased, since paintLabel covers the whole client area itself; a
      // separate erase would show as flicker.
      return 1;
    case WM_PAINT:
      paintLabel(label);
      return 0;
    case WM_SETTEXT: {
      // The label class draws a new text at once, straight over the old one (its background
      // is transparent here); the paint that follows puts the gradient back under it.
      const LRESULT result =
          CallWindowProcW(shell().labelClassProc, label, message, wParam, lParam);
      InvalidateRect(label, nullptr, FALSE);
      return result;
    }
    default:
      return CallWindowProcW(shell().labelClassProc, label, message, wParam, lParam);
  }
}

}  // namespace

void createFonts() {
  Shell& s = shell();
  // The old fonts are deleted here, so controls that were given these handles need the new ones
  // through WM_SETFONT afterwards.
  for (HFONT* font : {&s.bodyFont, &s.smallFont, &s.titleFont}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
  s.bodyFont = createBodyFont(s.dpi);
  s.smallFont = createSmallFont(s.dpi);
  s.titleFont = makeFont(26, FF_ROMAN, L"Georgia", s.dpi);
}

HFONT createBodyFont(int dpi) {
  return makeFont(16, FF_SWISS, L"Segoe UI", dpi);
}

HFONT createSmallFont(int dpi) {
  return makeFont(14, FF_SWISS, L"Segoe UI", dpi);
}

void createBrushes() {
  Shell& s = shell();
  // Later calls keep the existing handles. The colour answers return these brushes to Windows,
  // which goes on painting with them, so they mustn't be deleted while windows are in use.
  if (!s.panelBrush) s.panelBrush = CreateSolidBrush(colorRef(colour::PanelFill));
  if (!s.editBrush) s.editBrush = CreateSolidBrush(colorRef(colour::EditBackground));
}

void fillVerticalGradient(HDC dc, const RECT& rect, Rgb top, Rgb bottom) {
  // GradientFill takes 16-bit channels, so the 8-bit value moves to the high byte: 0x12 becomes
  // 0x1200. The value is widened to int before the shift, so no bits are lost.
  const auto channel = [](std::uint8_t value) { return static_cast<COLOR16>(value << 8); };
  TRIVERTEX vertices[2] = {
      {rect.left, rect.top, channel(top.r), channel(top.g), channel(top.b), 0xFF00},
      {rect.right, rect.bottom, channel(bottom.r), channel(bottom.g), channel(bottom.b), 0xFF00},
  };
  // Names the vertices by index: 0 is the top-left corner and 1 the bottom-right, and the colour
  // runs between them from top to bottom.
  GRADIENT_RECT order{0, 1};
  GradientFill(dc, vertices, 2, &order, 1, GRADIENT_FILL_RECT_V);
}

void drawPanel(HDC dc, const RECT& rect) {
  Selected pen(dc, CreatePen(PS_SOLID, 1, colorRef(colour::PanelBorder)));
  Selected brush(dc, CreateSolidBrush(colorRef(colour::PanelFill)));
  RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, px(16), px(16));
}

void paintMainWindow(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  fillVerticalGradient(dc, client, colour::BackgroundTop, colour::BackgroundBottom);
  const int width = client.right - client.left;
  // The layout is worked out again from the present client width at each paint, so nothing has to
  // be kept in step when the size or the DPI changes.
  const MainLayout layout = layoutMainWindow(width, shell().dpi);
  // The panels go over the gradient and before any text; drawn later, their solid fill would cover
  // what lies beneath.
  drawPanel(dc, toRect(layout.walletPanel));
  drawPanel(dc, toRect(layout.namePanel));

  const HeaderLayout header = layoutHeader(width, shell().dpi);
  SetBkMode(dc, TRANSPARENT);
  {
    // Shell keeps the font for later paints, so it is put back but not deleted.
    Selected font(dc, shell().titleFont, false);
    SetTextColor(dc, colorRef(colour::Title));
    RECT title = toRect(header.title);
    DrawTextW(dc, L"Quillmere", -1, &title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  {
    Selected pen(dc, CreatePen(PS_SOLID, 1, colorRef(colour::Accent)));
    MoveToEx(dc, header.underlineLeft, header.underlineY, nullptr);
    LineTo(dc, header.underlineRight, header.underlineY);
  }
  {
    Selected font(dc, shell().smallFont, false);
    SetTextColor(dc, colorRef(colour::Subtitle));
    RECT subtitle = toRect(header.subtitle);
    const std::wstring text = platform::utf8ToWide(text::Subtitle);
    DrawTextW(dc, text.c_str(), -1, &subtitle,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  EndPaint(window, &paint);
}

void paintGradientWindow(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  fillVerticalGradient(dc, client, colour::BackgroundTop, colour::BackgroundBottom);
  EndPaint(window, &paint);
}

void drawOwnerButton(const DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_BUTTON) return;
  HDC dc = item.hDC;
  HWND button = item.hwndItem;
  const RECT r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  const bool hot = GetPropW(button, HotProperty) != nullptr;
  // Focus cues show once the keyboard has been used in the window, as everywhere in Windows.
  const bool focusMark = (item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT);
  const int dpi = dpiOfRoot(button);
  const auto px = [dpi](int n) { return scalePx(n, dpi); };

  // The corners outside the rounded face show the window's own gradient.
  const RECT inParent = rectInParent(button);
  const int height = clientHeight(GetParent(button));
  // One flat colour, taken at the button's middle row, stands for the background when buttonFace
  // works out the face. A button from 100 to 134 in its parent is sampled at 117.
  const Rgb middle = backgroundColourAt(height, (inParent.top + inParent.bottom) / 2);
  {
    HBRUSH fill = CreateSolidBrush(colorRef(middle));
    FillRect(dc, &r, fill);
    DeleteObject(fill);
  }
  // CreateRoundRectRgn leaves out its right and bottom edges, so the rectangle is one pixel larger
  // each way to let the clip reach the last column and row of the button.
  const RECT widened{r.left, r.top, r.right + 1, r.bottom + 1};
  fillVerticalGradient(dc, widened, backgroundColourAt(height, inParent.top),
                       backgroundColourAt(height, inParent.bottom - 1));

  const ButtonFace face = buttonFace(hot, pressed, disabled, middle);
  const int corner = px(12);
  HRGN clip = CreateRoundRectRgn(widened.left, widened.top, widened.right, widened.bottom, corner,
                                 corner);
  // The context takes a copy of the region, so the handle is still ours to delete. The clip keeps
  // the square rows below inside the rounded corners.
  SelectClipRgn(dc, clip);
  const int rows = r.bottom - r.top;
  // The face is a stack of one-pixel lines, each in the colour faceRowColour gives for its row; 34
  // rows run from i = 0 to 33. LineTo leaves out its end point, so ending at r.right fills up to
  // the last column and no further. Each pen is deleted before the next is made.
  for (int i = 0; i < rows; ++i) {
    Selected pen(dc, CreatePen(PS_SOLID, 1, colorRef(faceRowColour(face, i, rows))));
    MoveToEx(dc, r.left, r.top + i, nullptr);
    LineTo(dc, r.right, r.top + i);
  }
  // Dropped before the border, or the clip would cut into its curve; it also mustn't stay on a
  // context that belongs to the caller.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);

  {
    Selected pen(dc, CreatePen(PS_SOLID, 1, colorRef(face.border)));
    Selected brush(dc, GetStockObject(HOLLOW_BRUSH), false);
    RoundRect(dc, r.left, r.top, r.right - 1, r.bottom - 1, corner, corner);
  }
  if (focusMark) {
    // A ring inside the border in the label's ink, which reads on both ends of the face.
    const int inset = px(4);
    Selected pen(dc, CreatePen(PS_SOLID, 1, colorRef(face.text)));
    Selected brush(dc, GetStockObject(HOLLOW_BRUSH), false);
    RoundRect(dc, r.left + inset, r.top + inset, r.right - 1 - inset, r.bottom - 1 - inset,
              corner - inset, corner - inset);
  }

  // A pressed button keeps its face in place and moves only its label or icon one pixel right and
  // down: a centre at 60 is drawn at 61.
  const int shift = pressed ? 1 : 0;
  const COLORREF ink = colorRef(face.text);
  const int cx = (r.left + r.right) / 2 + shift;
  const int cy = (r.top + r.bottom) / 2 + shift;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ink);
  // The button's own font: the settings window keeps fonts for its own DPI.
  HFONT ownFont = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
  // Neither font belongs to this call, so it is only selected. It stays in until the function
  // returns and the caller's context is then as it was.
  Selected font(dc, ownFont ? ownFont : shell().bodyFont, false);
  // The gear and the eye carry their names as window text for screen readers; only the
  // other buttons draw theirs.
  if (item.CtlID == SettingsButton) {
    drawGear(dc, cx, cy, ink, dpi);
  } else if (item.CtlID == EyeButton) {
    drawEye(dc, cx, cy, ink, !shell().showPassword, dpi);
  } else {
    const std::wstring text = windowText(button, 127);
    RECT area{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }
}

void installButtonHover(HWND button) {
  if (!button) return;
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buttonHoverProc)));
  // One saved procedure serves all the buttons, so pass only controls of the same window class as
  // the first one. Calling twice for one button doesn't make buttonHoverProc call itself: by then
  // the slot is filled and the returned procedure is dropped.
  if (!shell().buttonClassProc) shell().buttonClassProc = previous;
}

void installLabelPainting(HWND label) {
  if (!label) return;
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(labelPaintProc)));
  // Labels have a slot of their own, because their class procedure differs from the buttons'. The
  // same rule holds: every control passed here has to share one class.
  if (!shell().labelClassProc) shell().labelClassProc = previous;
}

void applyTitleBarColours(HWND window) {
  const BOOL dark = TRUE;
  // The results are ignored on purpose: a Windows version that doesn't know an attribute returns
  // an error and keeps its usual title bar.
  DwmSetWindowAttribute(window, DarkModeAttribute, &dark, sizeof dark);
  const COLORREF caption = colorRef(colour::TitleBar);
  DwmSetWindowAttribute(window, CaptionColourAttribute, &caption, sizeof caption);
  const COLORREF border = colorRef(colour::TitleBarBorder);
  DwmSetWindowAttribute(window, BorderColourAttribute, &border, sizeof border);
  const COLORREF text = colorRef(colour::Title);
  DwmSetWindowAttribute(window, TextColourAttribute, &text, sizeof text);
}

LRESULT mainColourAnswer(HDC dc, HWND control, bool edit) {
  if (edit) {
    SetTextColor(dc, colorRef(colour::EditText));
    // The background colour fills the cells behind the letters and the returned brush fills the
    // rest, so the two have to match or the text would stand in boxes of another shade.
    SetBkColor(dc, colorRef(colour::EditBackground));
    return reinterpret_cast<LRESULT>(shell().editBrush);
  }
  const int id = GetDlgCtrlID(control);
  // These two sit on the gradient and not on a panel, so they get no solid background at all.
  if (id == StatusLine || id == VersionLabel) {
    const bool notice = id == VersionLabel && shell().updateAvailable;
    SetTextColor(dc, colorRef(notice ? colour::UpdateNotice : colour::Value));
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
  }
  // Caption is the default and the tests below replace it by id, so a new control on a panel is
  // drawn as a caption until its id is listed here.
  Rgb text = colour::Caption;
  if (id == HouseValue || id == AddressValue || id == NameHint) text = colour::Value;
  if (id == KeptLine) text = colour::Kept;
  SetTextColor(dc, colorRef(text));
  SetBkColor(dc, colorRef(colour::PanelFill));
  return reinterpret_cast<LRESULT>(shell().panelBrush);
}

LRESULT settingsColourAnswer(HDC dc, bool edit) {
  if (edit) {
    SetTextColor(dc, colorRef(colour::EditText));
    SetBkColor(dc, colorRef(colour::EditBackground));
    return reinterpret_cast<LRESULT>(shell().editBrush);
  }
  // The control isn't looked at: every static in the settings window gets the same ink on the
  // panel colour.
  SetTextColor(dc, colorRef(colour::Value));
  SetBkColor(dc, colorRef(colour::PanelFill));
  return reinterpret_cast<LRESULT>(shell().panelBrush);
}

}  // namespace quillmere

// The program's own look: fonts, brushes, the gradient background, panels, owner-drawn
// buttons with their hover mark, the two painted labels, the title bar and the colour answers.
#pragma once

#include "app/win_shell.h"

namespace quillmere {

// Deletes the fonts of the last DPI, if any, and makes BodyFont, SmallFont and TitleFont for
// currentDpi.
void createFonts();
// The panel and edit-box brushes, made once for the process.
void createBrushes();
// BodyFont and SmallFont for a DPI of its own (the settings window's); the caller deletes them.
HFONT createBodyFont(int dpi);
HFONT createSmallFont(int dpi);

void fillVerticalGradient(HDC dc, const RECT& rect, Rgb top, Rgb bottom);
void drawPanel(HDC dc, const RECT& rect);

// The whole client area of the main window.
void paintMainWindow(HWND window);
// The settings window: the gradient and nothing else.
void paintGradientWindow(HWND window);

// WM_DRAWITEM: buttons only, everything else is left alone.
void drawOwnerButton(const DRAWITEMSTRUCT& item);

// Hover tracking for an owner-drawn button.
void installButtonHover(HWND button);
// Gradient-blended painting for StatusLine and VersionLabel.
void installLabelPainting(HWND label);

void applyTitleBarColours(HWND window);

// WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC: the brush to answer with (the hollow brush for the
// transparent labels).
LRESULT mainColourAnswer(HDC dc, HWND control, bool edit);
LRESULT settingsColourAnswer(HDC dc, bool edit);

}  // namespace quillmere

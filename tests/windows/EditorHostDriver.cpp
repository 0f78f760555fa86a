// Drives the editor that the VST3 SDK's editorhost shows, from another Windows program in the same Wine
// session, as a user would: waits for the host's window, checks that the editor fills it at 800 x 480
// and is drawn, clicks the tab beside the lit one, forces a redraw and checks that the clicked tab is
// lit and the other one is not, then closes the host's window as a window manager's close button does
// (Wine turns WM_DELETE_WINDOW into WM_SYSCOMMAND / SC_CLOSE). Prints one line per check; exits 0 only
// if all of them pass:
//   orvane_editorhost_driver.exe
// The editor's redraws wait for display-refresh callbacks, which Wine never gives (its
// IDXGIOutput::WaitForVBlank is a stub): what the editor painted after its first frame reaches the
// window only through a redraw the window itself is asked for, as here.
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace
{
const wchar_t* const hostWindowClass = L"VSTSDK WindowClass";
constexpr int editorWidth = 800;
constexpr int editorHeight = 480;
constexpr DWORD windowTimeoutMs = 60000;
constexpr DWORD pollMs = 50;
constexpr DWORD settleMs = 700;
constexpr DWORD repaintMs = 250;
constexpr DWORD redrawTimeoutMs = 5000;
// A drawn panel has its background, labels, scales and meters: far more colours than a blank or a
// filled window.
constexpr size_t minimumColoursDrawn = 32;

// The display-mode tabs along the top of the editor, left to right (x, y, width, height).
struct Area
{
    int x, y, width, height;
};
constexpr std::array<Area, 4> tabAreas { { { 200, 10, 52, 24 }, { 252, 10, 44, 24 }, { 296, 10, 52, 24 }, { 348, 10, 52, 24 } } };
constexpr std::array<const char*, 4> tabNames { "WAVE", "RMS", "PEAK", "LISSA" };

// A lit tab writes its name in the accent colour, an unlit one in a dim grey-blue.
constexpr COLORREF accent = RGB (0x37, 0x8a, 0xdd);
constexpr int accentTolerance = 48;
constexpr int minimumLitPixels = 6;

using Pixels = std::vector<COLORREF>;

int failures = 0;

void check (bool passed, const char* what)
{
    std::printf ("%s: %s\n", passed ? "ok" : "FAILED", what);
    std::fflush (stdout);
    if (! passed)
        ++failures;
}

HWND waitForWindow (HWND parent)
{
    for (DWORD waited = 0; waited < windowTimeoutMs; waited += pollMs)
    {
        const auto window = parent == nullptr ? FindWindowW (hostWindowClass, nullptr) : GetWindow (parent, GW_CHILD);
        if (window != nullptr && IsWindowVisible (window))
            return window;
        Sleep (pollMs);
    }
    return nullptr;
}

SIZE clientSize (HWND window)
{
    RECT rect {};
    GetClientRect (window, &rect);
    return { rect.right - rect.left, rect.bottom - rect.top };
}

// The window's client area as the screen shows it, row by row, as 0x00bbggrr values. It is read from
// the screen: another process's window surface is not ours to read.
Pixels capture (HWND window)
{
    POINT origin {};
    ClientToScreen (window, &origin);
    const auto source = GetDC (nullptr);
    const auto memory = CreateCompatibleDC (source);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = editorWidth;
    info.bmiHeader.biHeight = -editorHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const auto bitmap = CreateDIBSection (memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const auto previous = SelectObject (memory, bitmap);
    BitBlt (memory, 0, 0, editorWidth, editorHeight, source, origin.x, origin.y, SRCCOPY);
    GdiFlush();

    Pixels pixels (static_cast<size_t> (editorWidth * editorHeight));
    const auto* rgbQuads = static_cast<const RGBQUAD*> (bits);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = RGB (rgbQuads[i].rgbRed, rgbQuads[i].rgbGreen, rgbQuads[i].rgbBlue);

    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, source);
    return pixels;
}

size_t distinctColours (const Pixels& pixels)
{
    return std::set<COLORREF> (pixels.begin(), pixels.end()).size();
}

bool isAccent (COLORREF colour)
{
    return std::abs (GetRValue (colour) - GetRValue (accent)) + std::abs (GetGValue (colour) - GetGValue (accent))
               + std::abs (GetBValue (colour) - GetBValue (accent))
           <= accentTolerance;
}

bool isLit (const Pixels& pixels, const Area& tab)
{
    int litPixels = 0;
    for (int y = tab.y; y < tab.y + tab.height; ++y)
        for (int x = tab.x; x < tab.x + tab.width; ++x)
            litPixels += isAccent (pixels[static_cast<size_t> (y * editorWidth + x)]) ? 1 : 0;
    return litPixels >= minimumLitPixels;
}

int litTab (const Pixels& pixels)
{
    int lit = -1;
    for (size_t i = 0; i < tabAreas.size(); ++i)
    {
        if (isLit (pixels, tabAreas[i]))
        {
            if (lit >= 0)
                return -1;
            lit = static_cast<int> (i);
        }
    }
    return lit;
}

// A click of the mouse, as Windows delivers one: the pointer moves over the tab, the button goes down
// and up.
void click (HWND editor, const Area& area)
{
    POINT centre { area.x + area.width / 2, area.y + area.height / 2 };
    ClientToScreen (editor, &centre);
    SetCursorPos (centre.x, centre.y);
    Sleep (pollMs);
    std::array<INPUT, 2> presses {};
    presses[0].type = presses[1].type = INPUT_MOUSE;
    presses[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    presses[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput (static_cast<UINT> (presses.size()), presses.data(), sizeof (INPUT));
    Sleep (pollMs);
}

// The tab lit once the window has been redrawn, as soon as it is the expected one or the time is up: the
// click reaches the editor through its thread's input queue, and a redraw asked for from here may be
// served before it.
int litTabOnceRedrawn (HWND editor, int expected)
{
    auto lit = -1;
    for (DWORD waited = 0; lit != expected && waited < redrawTimeoutMs; waited += repaintMs)
    {
        RedrawWindow (editor, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Sleep (repaintMs);
        lit = litTab (capture (editor));
    }
    return lit;
}

void operateEditor (HWND editor)
{
    const auto firstFrame = capture (editor);
    check (distinctColours (firstFrame) >= minimumColoursDrawn, "the editor is drawn");
    const auto litBefore = litTab (firstFrame);
    check (litBefore >= 0, "one display-mode tab is lit");
    if (litBefore < 0)
        return;

    const auto clicked = (litBefore + 1) % static_cast<int> (tabAreas.size());
    click (editor, tabAreas[static_cast<size_t> (clicked)]);
    const auto litAfter = litTabOnceRedrawn (editor, clicked);
    std::printf ("clicked %s (%s was lit)\n", tabNames[static_cast<size_t> (clicked)], tabNames[static_cast<size_t> (litBefore)]);
    if (litAfter != clicked)
        std::printf ("lit after the click: %s\n", litAfter < 0 ? "none or several" : tabNames[static_cast<size_t> (litAfter)]);
    check (litAfter == clicked, "the clicked tab is lit, and only it, after a redraw");
}

void closeHost (HWND host)
{
    PostMessageW (host, WM_SYSCOMMAND, SC_CLOSE, 0);
    for (DWORD waited = 0; IsWindow (host) && waited < windowTimeoutMs; waited += pollMs)
        Sleep (pollMs);
    check (! IsWindow (host), "editorhost's window closes on the close button's message");
}
} // namespace

int main()
{
    const auto host = waitForWindow (nullptr);
    check (host != nullptr, "editorhost shows its window");
    if (host == nullptr)
        return 1;
    const auto editor = waitForWindow (host);
    check (editor != nullptr, "the editor's window is in editorhost's window");
    if (editor == nullptr)
        return 1;
    Sleep (settleMs);

    const auto hostSize = clientSize (host);
    const auto editorSize = clientSize (editor);
    check (hostSize.cx == editorWidth && hostSize.cy == editorHeight, "editorhost's window is 800 x 480");
    check (editorSize.cx == editorWidth && editorSize.cy == editorHeight, "the editor is 800 x 480");
    if (failures == 0)
        operateEditor (editor);
    closeHost (host);
    return failures == 0 ? 0 : 1;
}

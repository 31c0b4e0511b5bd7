#pragma once

// The main window's designed layout, in twips, shared by the files that build and place it.
namespace frmMainLayout {

constexpr int TabLeft = 60, TabTop = 3465, TabWidth = 7470, TabHeight = 2700;
constexpr int ListLeft = 165, ListTop = 3855, ListWidth = 7230, ListHeight = 2145;
constexpr int NoteLeft = 1440, NoteTop = 2460, NoteWidth = 5790, NoteHeight = 645;
constexpr int ToolbarHeight = 405;
constexpr int DesignedLeft = 2475, DesignedTop = 1890, DesignedWidth = 7365, DesignedHeight = 6345;

// The window's sizes count its frame, title bar and menu bar the way the system drew them
// around the client area: a sizeable frame of 4 pixels a side, an 18-pixel title bar and a
// 20-pixel menu bar at 96 DPI.
constexpr int BorderWidth = 60;
constexpr int FrameWidth = 2 * BorderWidth;
constexpr int TitleBarHeight = BorderWidth + 270;  // the top of the frame, which the user drags
constexpr int MenuBarHeight = 300;
constexpr int FrameHeight = TitleBarHeight + MenuBarHeight + BorderWidth;
// The status bar the resize rule leaves room for.
constexpr int StatusBarHeight = 300;

// A stored placement opens the window at least this large: the whole slip and the status bar.
constexpr int SmallestWidth = DesignedWidth;
constexpr int SmallestHeight = TabTop + StatusBarHeight + FrameHeight;

} // namespace frmMainLayout

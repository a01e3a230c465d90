// The windowed faces of the platform layer over SDL2: the window system (window, events as window
// messages, cursor), the keyboard and mouse devices, and on-screen message boxes.
#pragma once

namespace Win32Sdl {

// Starts SDL's video and installs the faces; false (nothing installed) when no display can be opened.
bool Install();
void Uninstall();

}  // namespace Win32Sdl

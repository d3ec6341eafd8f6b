#include <cstdlib>
#include <dlfcn.h>

namespace
{
// A bare X server (Xvfb without a window manager) has none of the window-manager atoms
// yet, and the framework sets or reads such properties on every window it opens: the
// server refuses them and Xlib ends the process. Creating the atoms before the framework
// connects avoids that; this connection stays open, so the server keeps them.
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        const auto* displayName = std::getenv ("DISPLAY");
        auto* x11 = displayName != nullptr ? dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL) : nullptr;

        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        const auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        constexpr const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };

        if (auto* display = openDisplay (displayName))
            for (const auto* name : names)
                internAtom (display, name, 0);
    }
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace

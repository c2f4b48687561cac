// Asks an X11 window to close the way a window manager's close button does: a WM_DELETE_WINDOW
// client message. The application then quits through its own close handling.
//   CloseWindow --prepare       run once before the application starts
//   CloseWindow <window id>
//
// JUCE only looks the window-manager atoms up and never creates them, so on a virtual display
// with no window manager its windows would not take part in the close protocol at all. The
// prepare step creates the atoms, as a window manager would; the X server must then be run with
// -noreset, or it forgets them when this tool disconnects.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s --prepare | <window id>\n", argv[0]);
        return 2;
    }

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }

    const auto protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XInternAtom (display, "WM_TAKE_FOCUS", False);

    if (std::strcmp (argv[1], "--prepare") == 0)
    {
        XSync (display, False);
        XCloseDisplay (display);
        return 0;
    }

    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;

    const auto sent = XSendEvent (display, window, False, NoEventMask, &event);
    XSync (display, False);
    XCloseDisplay (display);
    return sent != 0 ? 0 : 1;
}

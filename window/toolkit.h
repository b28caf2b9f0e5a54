#pragma once

// Settings for the windowing toolkit, made before the application object
// exists.
namespace toolkit {

// On X11, hand repainted areas to the server as plain images rather than
// through shared memory. A reel face is a few kilobytes, and a shared-memory
// transfer makes every repaint wait for the server's completion event, which
// wakes the process a second time on every tick. A setting the user made
// stands.
void preferPlainImageTransfers();

} // namespace toolkit

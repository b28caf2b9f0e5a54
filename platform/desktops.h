#pragma once

class QWidget;

// Each kind of desktop's part of toolkit.h, which toolkit.cpp calls for the
// desktop it is given: the free desktops' in freedesktop.cpp, Windows' in
// windows.cpp, the browser's in browser.cpp. Each file builds on every
// platform, so that the tests run each desktop's settings anywhere; only the
// calls that one platform alone has are left out elsewhere.
namespace toolkit {

namespace freedesktop {
bool hasDisplay();
void prepare();
void applicationCreated();
} // namespace freedesktop

namespace windows {
bool hasDisplay();
void prepare();
} // namespace windows

namespace browser {
bool hasDisplay();
void prepare();
void applicationCreated();
void showWindow(QWidget &window);
void endProgram(int status);
} // namespace browser

} // namespace toolkit

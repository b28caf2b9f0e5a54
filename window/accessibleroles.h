#pragma once

// What a screen reader is told each of the window's own kinds of widget is.
// A plain widget is announced as a "filler", a blank piece of layout, so the
// game window and its picture views say what they are:
//   - the game window is a window (a frame), named by its title;
//   - a picture view is an image, with its accessible name and description;
//   - the result label is a notification, whose text a screen reader reads.
namespace accessibleroles {

// Safe to call more than once; only the first call registers the roles.
void install();

} // namespace accessibleroles

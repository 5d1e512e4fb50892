// The user's guide behind Help > Help topics: the README's guide for users (everything before its
// "Dependencies" section), installed with the program as <prefix>/share/doc/moraine/README.md and
// shown in a window of its own.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace moraine {

// The guide's file: next to the installed program (<bin>/../share/doc/moraine/README.md), else
// the source tree's README of this build (a program run from its build folder); empty when
// neither is there.
std::string UserGuidePath();

// The part of the README that is the user's guide: up to its "## Dependencies" heading (the
// build's and the developers' sections follow it); the whole text without one.
std::string UserGuideText(std::string_view readme);

// Opens (or raises) the guide's window, "Moraine user's guide". Main thread. False, after saying
// so in a message, when the guide cannot be read.
bool ShowUserGuide(QWidget* parent);

}  // namespace moraine

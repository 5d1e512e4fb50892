// Every question a handler or engine puts to the user. The frame answers with Qt dialogs on the
// main thread; tests give scripted answers and record the questions asked.
#pragma once

#include "platform/Messages.h"

#include <string>

namespace moraine {

class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box: `style` is made of the MB_ flags (MB_OK, MB_YESNO, MB_ICONSTOP, ...);
    // answers the pressed button (IDOK, IDYES, IDNO, ...). Called on the main thread only.
    virtual int ReportMessage(const std::string& text, unsigned style) = 0;
};

}  // namespace moraine

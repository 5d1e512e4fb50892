// Moraine's identity strings.
#include "core/ProductInfo.h"

namespace moraine {

ProductInfo ProductInfo::Moraine()
{
    return {
        "Moraine",
        "Version 0.1",
        "Copyright (C) Vorlund",
        "A two-pane file manager for the Linux desktop",
        "Built on Qt 6",
        "Moraine 98",
    };
}

std::string ProductInfo::Caption() const
{
    return fullTitle + " - " + copyright + " (" + BuildStamp() + ")";
}

std::string BuildStamp()
{
    return __DATE__ " " __TIME__;
}

}  // namespace moraine

// Moraine's identity strings.
#include "core/ProductInfo.h"

namespace moraine {

// Holds the product's fixed display strings and joins them with the compile time into the caption.
ProductInfo ProductInfo::Moraine()
{
    return {
        "Moraine",
        "Version 0.1",
        "Copyright (C) Vorlund",
        "The Moraine developers",
        "Vorlund",
        "Moraine 98",
    };
}

std::string ProductInfo::Caption() const
{
    return fullTitle + " - " + copyright + " (" + BuildStamp() + ")";
}

std::string BuildStamp()
{
    // Fixed when this source is compiled.
    return __DATE__ " " __TIME__;
}

}  // namespace moraine

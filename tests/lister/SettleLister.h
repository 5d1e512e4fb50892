// Letting a real lister window come to rest in a test: its running job and its list's cache build
// end, and the events they posted are handled.
#pragma once

#include "handlers/ListControl.h"
#include "lister/ZKListerWnd.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>

namespace moraine::test {

inline void SettleLister(ZKListerWnd& lister)
{
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
        lister.Workers().WaitAll();
        ASSERT_TRUE(lister.List().WaitForIdle(std::chrono::seconds(30)));
    }
    QApplication::processEvents();
}

} // namespace moraine::test

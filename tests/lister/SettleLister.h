// Letting a real lister window come to rest in a test: its running job and its list's cache build
// end, and the events they posted are handled; with `rested`, also until it holds (the other work
// of the lister's handler, such as a tree's folder reads).
#pragma once

#include "handlers/ListControl.h"
#include "lister/ZKListerWnd.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace moraine::test {

inline void SettleLister(ZKListerWnd& lister, const std::function<bool()>& rested = {})
{
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
        lister.Workers().WaitAll();
        ASSERT_TRUE(lister.List().WaitForIdle(std::chrono::seconds(30)));
        if (rested) {
            ASSERT_TRUE(QTest::qWaitFor(rested, 30000));
        }
    }
    QApplication::processEvents();
}

} // namespace moraine::test

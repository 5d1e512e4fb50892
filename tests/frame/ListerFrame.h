// Tests of a main frame with the program's own lister windows: reaching a lister, waiting until
// its job has ended, and a fixture whose two listers start in "left/" and "right/" of a scratch
// tree.
#pragma once

#include "core/Report.h"
#include "frame/ListerPane.h"
#include "frame/MainView.h"
#include "frame/TestFrame.h"
#include "handlers/BaseHandler.h"
#include "handlers/ListControl.h"
#include "lister/ZKListerWnd.h"
#include "settings/ListerSettings.h"

#include <QCoreApplication>
#include <QSize>
#include <QTest>
#include <gtest/gtest.h>

namespace moraine::test {

// Hands out what is queued: the program's messages and Qt's events, a few rounds.
inline void Deliver()
{
    for (int i = 0; i < 3; ++i) {
        ProcessMessages();
        QCoreApplication::processEvents();
    }
}

// Lister window `i` of a frame opened with the program's own listers.
inline ZKListerWnd& OwnLister(TestFrame& t, int i)
{
    return static_cast<ListerPane&>(t.Frame().View()->Lister(i)).Lister();
}

// Until the lister's running job (a refresh, say) has ended; false after `ms` milliseconds.
inline bool ListerIdle(ZKListerWnd& lister, int ms = 10000)
{
    return QTest::qWaitFor(
        [&] {
            ProcessMessages();
            BaseHandler* handler = lister.Handler();
            return (!handler || !handler->Busy()) && !lister.IsBusy() && !lister.List().IsLoading()
                && lister.Workers().Running() == 0;
        },
        ms);
}

// The frame's two listers show "left/" and "right/" of `folders` when it starts.
class TwoFolderFrame : public testing::Test {
protected:
    // Opens the frame (at `size` when one is given), shows it and waits until it is on the screen.
    void OpenFrame(QSize size = QSize())
    {
        ZKServerWnd& frame = t.OpenWithListers([this](Preferences& p) {
            SetStartupDir(p.profile(), 0, folders.Path("left/"));
            SetStartupDir(p.profile(), 1, folders.Path("right/"));
        });
        if (size.isValid())
            frame.resize(size);
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    ZKListerWnd& Lister(int i) { return OwnLister(t, i); }
    bool Idle(int i, int ms = 10000) { return ListerIdle(Lister(i), ms); }

    TempTree folders;
    TestFrame t;
};

} // namespace moraine::test

// A lister for the benchmarks: a real list control on its own directory cache showing the
// handler `H`, taking every notice and doing nothing with it.
#pragma once

#include "core/DirCache.h"
#include "core/IconCache.h"
#include "handlers/ListControl.h"
#include "handlers/Lister.h"
#include "platform/IconProvider.h"
#include "platform/Window.h"

#include "BenchSupport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace moraine::bench {

template <class H>
class QuietLister : public Window, public Lister {
public:
    QuietLister()
        : list(cache, images, icons)
        , handler(this, &list)
    {
        list.SetLister(this);
        list.SetHandler(&handler);
        list.SetViewport(40, 800);
    }
    ~QuietLister() override
    {
        list.WaitForIdle();
        list.SetHandler(nullptr);
    }
    WindowHandle Handle() const override { return Window::Handle(); }
    CacheClient* CurrentHandler() const override { return &const_cast<QuietLister*>(this)->handler; }
    ListControl& List() override { return list; }
    int StartJob(int, std::intptr_t, std::intptr_t) override { return 0; }
    LRESULT OnMessage(unsigned, WPARAM, LPARAM) override { return 0; }

    // Shows `path` as a double-click would: the rows are in the list when this returns; the icon
    // pass and the save into the slot go on behind.
    void Open(const std::string& path) { handler.Refresh(path, 0); }
    void Settle() { list.WaitForIdle(); }
    void Show(const std::string& path)
    {
        Open(path);
        Settle();
    }

    DirCache cache { 10 };
    platform::IconProvider images;
    IconCache icons;
    ListControl list;
    H handler;
};

// Runs the registered benchmarks into `reporter` with a lister of type L made for them: `lister`
// points to it while they run and is null again afterwards, the lister gone.
template <class L>
void RunWithLister(L*& lister, RatioReporter& reporter)
{
    auto made = std::make_unique<L>();
    lister = made.get();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    lister = nullptr;
}

} // namespace moraine::bench

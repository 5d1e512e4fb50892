// Synchronize's comparison: which rows of one list have a namesake in the other list that the
// chosen time and size conditions pick.
#pragma once

#include "core/ItemValues.h"
#include "platform/SearchForms.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace moraine {

class ItemTable;

// One side of a comparison: the "Size" value (0 when there is none) and the "Modified" value
// (null when there is none).
struct SyncValues {
    std::uint64_t size = 0;
    const ItemTime* modified = nullptr;
};

// Whether the source entry is picked against its counterpart: every chosen condition must hold
// (time: the source newer / older / the same second, compared as local times; size: the source
// smaller / larger / the same). A chosen time condition fails when either time is missing.
bool SynchronizePicks(SynchronizeModes modes, const SyncValues& source, const SyncValues& other);

// Calls `pick` with the display index of each row of `source` (the ".." row never) whose "Name"
// is also a "Name" of `other`, compared exactly, and which SynchronizePicks (while a time or size
// mode is chosen), and with `modes.unmatched` of each row whose "Name" `other` has not; answers
// how many.
// `other` is read once, under its own lock, into a hash index and let go; only then is `source`
// held, for the whole walk and every `pick` (so the indexes stay valid there). The two locks are
// never held together. `stopped` is asked between rows; once it answers true the walk ends. Any
// thread.
int SynchronizeRows(const ItemTable& source, const ItemTable& other, SynchronizeModes modes,
    const std::function<bool()>& stopped, const std::function<void(int row)>& pick);

}  // namespace moraine

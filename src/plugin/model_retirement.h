// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The models that new notes no longer play, kept on the audio thread until
// the instrument lets go of them and the worker can delete them. Fixed
// capacity: holding, releasing and handing over allocate nothing.
#include "core/instrument/instrument.h"
#include "plugin/loaded_model.h"

#include <array>
#include <cstddef>

namespace kymata::plugin {

class ModelRetirement {
public:
    // No more models than the instrument lets ring at once (the current one
    // included): it never has to cut one that is still playing.
    static constexpr std::size_t kCapacity = Instrument::kMaxModels;

    // True while another model can step down and one more can still be
    // dropped after it (Drop never runs out of room).
    bool HasRoom() const { return count_ + 1 < kCapacity; }
    // A model the instrument may still be playing. Needs HasRoom().
    void Hold(LoadedModel* model);
    // The instrument gave back this model: it may now be deleted. False when
    // no held model has it.
    bool Release(const InstrumentModel* model);
    // A model that never played (stale or refused): may be deleted at once.
    // False when there is no room left to keep it.
    bool Drop(LoadedModel* model);
    // Offers each deletable model to hand(model); those it takes (returns
    // true) are forgotten here, the others are offered again next time.
    template <class Hand> void HandOver(Hand&& hand);
    // Deletes everything (the plugin goes away and nothing plays any more).
    void DeleteAll();
    std::size_t count() const { return count_; }

private:
    struct Entry {
        LoadedModel* model = nullptr;
        bool deletable = false;
    };
    bool Add(LoadedModel* model, bool deletable);

    std::array<Entry, kCapacity> entries_{};
    std::size_t count_ = 0;
};

template <class Hand> void ModelRetirement::HandOver(Hand&& hand) {
    for (std::size_t i = 0; i < count_;) {
        if (entries_[i].deletable && hand(entries_[i].model)) {
            entries_[i] = entries_[--count_];
            entries_[count_] = Entry{};
        } else {
            ++i;
        }
    }
}

} // namespace kymata::plugin

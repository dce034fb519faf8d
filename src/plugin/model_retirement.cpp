// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/model_retirement.h"

namespace kymata::plugin {

// Keeps retired models in the first count_ slots of a fixed array, each marked deletable or not.
// Hold and Drop both append through Add, Release flips the mark, and DeleteAll frees what is left
// whatever its mark.
bool ModelRetirement::Add(LoadedModel* model, bool deletable) {
    if (model == nullptr || count_ >= kCapacity) return false;
    entries_[count_++] = Entry{model, deletable};
    return true;
}

void ModelRetirement::Hold(LoadedModel* model) {
    Add(model, false);
}

bool ModelRetirement::Drop(LoadedModel* model) {
    return Add(model, true);
}

bool ModelRetirement::Release(const InstrumentModel* model) {
    for (std::size_t i = 0; i < count_; ++i) {
        // Entries already marked are skipped, so releasing the same model a second time returns
        // false.
        if (!entries_[i].deletable && entries_[i].model->model.get() == model) {
            entries_[i].deletable = true;
            return true;
        }
    }
    return false;
}

void ModelRetirement::DeleteAll() {
    for (std::size_t i = 0; i < count_; ++i) {
        delete entries_[i].model;
        entries_[i] = Entry{};
    }
    count_ = 0;
}

} // namespace kymata::plugin

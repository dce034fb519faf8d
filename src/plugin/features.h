// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host's features, looked up through LV2's own lv2_features_data. That
// compares every feature's URI, so a feature without one is taken out first
// (and reported): a host's mistake becomes a refusal, not a crash.
#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>

#include <vector>

namespace kymata::plugin {

class Features {
public:
    explicit Features(const LV2_Feature* const* features) {
        for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
            if ((*f)->URI != nullptr) {
                list_.push_back(*f);
            } else {
                malformed_ = true;
            }
        }
        list_.push_back(nullptr);
    }
    // True when the host passed a feature without a URI.
    bool malformed() const { return malformed_; }
    template <class T> T* Get(const char* uri) const {
        return static_cast<T*>(lv2_features_data(list_.data(), uri));
    }
    const LV2_Feature* const* all() const { return list_.data(); }

private:
    std::vector<const LV2_Feature*> list_;
    bool malformed_ = false;
};

} // namespace kymata::plugin

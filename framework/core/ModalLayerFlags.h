#pragma once
// The record handed down a walk: the flags above and below the manager's modal widget, and whether
// the walk has already reached that widget (it stays true for the rest of the walk).

namespace Dovra {

struct ModalLayerFlags {
    int aboveFlags = 0;
    int belowFlags = 0;
    bool isAbove = false;

    int Effective() const { return isAbove ? aboveFlags : belowFlags; }
};

// Writes the saved flag words back when a walk leaves a widget, also when an exception passes.
// isAbove is left alone: once the modal widget was met it stays met.
class LayerFlagsRestorer {
public:
    explicit LayerFlagsRestorer(ModalLayerFlags* flags)
        : flags_(flags), above_(flags->aboveFlags), below_(flags->belowFlags) {}
    ~LayerFlagsRestorer() {
        flags_->aboveFlags = above_;
        flags_->belowFlags = below_;
    }
    LayerFlagsRestorer(const LayerFlagsRestorer&) = delete;
    LayerFlagsRestorer& operator=(const LayerFlagsRestorer&) = delete;

private:
    ModalLayerFlags* flags_;
    int above_;
    int below_;
};

} // namespace Dovra

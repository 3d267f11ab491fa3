#pragma once

#include "qirstream/effects/TriggerableAnimation.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace qirstream {

// Plays its children one after the other as one animation; named bookmarks
// let a trigger continue from a marked child at once.
class SequenceAnimation : public TriggerableAnimation {
public:
    static const char* const SequencesKey; // "Sequences"
    static const char* const BookmarksKey; // "bookmarks"

    explicit SequenceAnimation(double repeatTimes = 0.0);
    ~SequenceAnimation() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    void UpdateValue(double& value, double position) override;
    double GetLength() const override;
    AnimationPtr Clone() const override;
    void Restart() override;
    bool IsPlaying() const override;
    void TriggerBookmark(const std::string& name) override;
    // A bookmark whose index names no child is ignored.
    void TriggerBookmarkFromValue(const std::string& name) override;

    // Appends the child; a non-empty name bookmarks it. Returns its index.
    int32_t AddAnimation(const AnimationPtr& animation, const std::string& bookmark);

    const AnimationListPtr& GetSequences() const { return Sequences; }
    void SetSequences(const AnimationListPtr& sequences);
    std::size_t GetSequenceCount() const { return Sequences->size(); }
    std::size_t GetBookmarkCount() const { return bookmarks_.size(); }
    // Found flag and index; false and 0 for an unknown name.
    std::pair<bool, int32_t> GetBookmark(const std::string& name) const;

private:
    // The child's length as the sequence counts it: a nested sequence adds its trigger marker.
    static double CountedLength(const Animation& child);
    void JumpTo(int32_t index, double triggerMarker);

    AnimationListPtr Sequences;
    std::map<std::string, int32_t> bookmarks_;
    uint64_t startIndex_ = 0;
    int32_t lastIndex_ = -1;
};

} // namespace qirstream

#include "qirstream/effects/SequenceAnimation.h"

#include <typeinfo>

namespace qirstream {

namespace {

const char* const SequenceTypeName = "qirstream.SequenceAnimation";

} // namespace

const char* const SequenceAnimation::SequencesKey = "Sequences";
const char* const SequenceAnimation::BookmarksKey = "bookmarks";

SequenceAnimation::SequenceAnimation(double repeatTimes)
    : TriggerableAnimation(repeatTimes)
    , Sequences(std::make_shared<AnimationList>())
{
}

void SequenceAnimation::Serialize(JSONNode* node) const
{
    RepeatableAnimation::Serialize(node);
    SerializeList(node, SequencesKey, Sequences);
    JSONNode bookmarks = JSONNode::make_object(BookmarksKey);
    for (const auto& [name, index] : bookmarks_) {
        bookmarks.push_back(JSONNode::make_integer(name, index));
    }
    node->push_back(std::move(bookmarks));
}

void SequenceAnimation::Deserialize(const JSONNode* node)
{
    RepeatableAnimation::Deserialize(node);
    // Elements that build no animation are skipped; bookmark indexes refer
    // to the list as read.
    DeserializeList(node, &Sequences, SequencesKey);
    bookmarks_.clear();
    const JSONNode* bookmarks = node ? node->find(BookmarksKey) : nullptr;
    if (bookmarks) {
        for (const JSONNode& member : *bookmarks) {
            int32_t index = 0;
            const long long value = member.as_int();
            if (value >= INT32_MIN && value <= INT32_MAX) {
                index = static_cast<int32_t>(value);
            }
            bookmarks_[member.name()] = index;
        }
    }
}

std::string SequenceAnimation::GetTypeName() const
{
    return SequenceTypeName;
}

double SequenceAnimation::CountedLength(const Animation& child)
{
    double length = child.GetTotalLength();
    // Runs every frame: the exact type is tested first, so that the common case builds no name.
    const auto* sequence = dynamic_cast<const SequenceAnimation*>(&child);
    if (sequence != nullptr &&
        (typeid(child) == typeid(SequenceAnimation) || child.GetTypeName() == SequenceTypeName)) {
        length += sequence->GetTriggerMarker();
    }
    return length;
}

void SequenceAnimation::UpdateValue(double& value, double position)
{
    double p = position - TriggerMarker;
    for (uint64_t i = startIndex_; i < Sequences->size(); ++i) {
        Animation& child = *(*Sequences)[i];
        const double length = CountedLength(child);
        if (length > p) {
            if (static_cast<int32_t>(i) != lastIndex_) {
                child.Restart();
            }
            child.SetMarker(p);
            value = child.GetValue();
            lastIndex_ = static_cast<int32_t>(i);
            return;
        }
        p -= length;
    }
}

double SequenceAnimation::GetLength() const
{
    double length = 0.0;
    for (uint64_t i = startIndex_; i < Sequences->size(); ++i) {
        const Animation& child = *(*Sequences)[i];
        if (child.IsEndless()) {
            return Endless;
        }
        length += child.GetTotalLength();
    }
    return length;
}

AnimationPtr SequenceAnimation::Clone() const
{
    auto copy = std::make_shared<SequenceAnimation>(*this);
    copy->Sequences = std::make_shared<AnimationList>();
    copy->Sequences->reserve(Sequences->size());
    for (const AnimationPtr& child : *Sequences) {
        copy->Sequences->push_back(child->Clone());
    }
    return copy;
}

void SequenceAnimation::Restart()
{
    for (const AnimationPtr& child : *Sequences) {
        child->Restart();
    }
    Animation::Restart();
    startIndex_ = 0;
    TriggerMarker = 0.0;
    lastIndex_ = -1;
}

bool SequenceAnimation::IsPlaying() const
{
    double shift = TriggerMarker;
    if (startIndex_ < Sequences->size()) {
        const Animation& first = *(*Sequences)[startIndex_];
        if (first.GetTypeName() == SequenceTypeName) {
            shift += static_cast<const TriggerableAnimation&>(first).GetTriggerMarker();
        }
    }
    return GetLength() > Marker - shift;
}

void SequenceAnimation::JumpTo(int32_t index, double triggerMarker)
{
    TriggerMarker = triggerMarker;
    startIndex_ = static_cast<uint64_t>(static_cast<int64_t>(index));
    SetMarker(Marker);
}

void SequenceAnimation::TriggerBookmark(const std::string& name)
{
    const auto found = bookmarks_.find(name);
    if (found != bookmarks_.end()) {
        JumpTo(found->second, Marker);
    }
}

void SequenceAnimation::TriggerBookmarkFromValue(const std::string& name)
{
    const auto found = bookmarks_.find(name);
    if (found == bookmarks_.end() || found->second < 0 ||
        static_cast<std::size_t>(found->second) >= Sequences->size()) {
        return;
    }
    const double time = (*Sequences)[static_cast<std::size_t>(found->second)]->GetTimeForValue(Value);
    JumpTo(found->second, Marker - time);
}

int32_t SequenceAnimation::AddAnimation(const AnimationPtr& animation, const std::string& bookmark)
{
    Sequences->push_back(animation);
    const auto index = static_cast<int32_t>(Sequences->size() - 1);
    if (!bookmark.empty()) {
        bookmarks_[bookmark] = index;
    }
    return index;
}

void SequenceAnimation::SetSequences(const AnimationListPtr& sequences)
{
    Sequences = sequences ? sequences : std::make_shared<AnimationList>();
}

std::pair<bool, int32_t> SequenceAnimation::GetBookmark(const std::string& name) const
{
    const auto found = bookmarks_.find(name);
    if (found == bookmarks_.end()) {
        return {false, 0};
    }
    return {true, found->second};
}

} // namespace qirstream

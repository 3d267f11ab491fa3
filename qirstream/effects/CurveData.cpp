#include "qirstream/effects/CurveData.h"

#include "qirstream/model/QirMath.h"
#include "qirstream/model/SerializerHelper.h"

#include <algorithm>
#include <cmath>

namespace qirstream {

const char* const CurveData::OptionsKey = "Options";
const char* const CurveData::PointsKey = "Points";

CurveData::CurveData()
    : Points(std::make_shared<PointList>())
{
}

CurveData::CurveData(const PointListPtr& points, const Nullable<CurveOptions>& options)
    : Options(options)
    , Points(points ? std::make_shared<PointList>(*points) : std::make_shared<PointList>())
{
}

void CurveData::SetPoints(const PointListPtr& points)
{
    Points = points ? points : std::make_shared<PointList>();
}

double CurveData::GetBeginX() const
{
    return Points->empty() ? 0.0 : Points->front()->GetX();
}

double CurveData::GetEndX() const
{
    return Points->empty() ? 0.0 : Points->back()->GetX();
}

void CurveData::Append(const CurveData& other)
{
    const double offset = GetEndX();
    // Counted first, so that appending a curve to itself appends each point once.
    const std::size_t count = other.Points->size();
    Points->reserve(Points->size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        const Point& point = *(*other.Points)[i];
        Points->push_back(std::make_shared<Point>(point.GetX() + offset, point.GetY()));
    }
}

void CurveData::AddPoint(const PointPtr& point)
{
    Points->push_back(point);
}

void CurveData::AddPoint(const PointPtr& point, double tolerance)
{
    if (Points->size() >= 2) {
        const Point& a = *(*Points)[Points->size() - 2];
        const Point& b = *Points->back();
        const double onLine = QirMath::linear(b.GetX() - a.GetX(), a.GetY(), point->GetY(), point->GetX() - a.GetX());
        if (tolerance >= std::fabs(b.GetY() - onLine)) {
            Points->pop_back();
        }
    }
    Points->push_back(point);
}

double CurveData::GetValue(double x)
{
    if (Points->empty()) {
        return 0.0;
    }
    const Point& first = *Points->front();
    const Point& last = *Points->back();
    if (Points->size() < 2 || x <= first.GetX()) {
        return first.GetY();
    }
    if (x >= last.GetX()) {
        return last.GetY();
    }
    PointPtr a;
    PointPtr b;
    if (!GetSegment(x, a, b)) {
        return last.GetY();
    }
    return ApplyOptions(Interpolate(*a, *b, x));
}

double CurveData::GetStepValue(double x)
{
    if (Points->empty()) {
        return 0.0;
    }
    const Point& first = *Points->front();
    const Point& last = *Points->back();
    if (Points->size() < 2 || x <= first.GetX()) {
        return first.GetY();
    }
    if (x >= last.GetX()) {
        return last.GetY();
    }
    PointPtr a;
    PointPtr b;
    if (!GetSegment(x, a, b)) {
        return last.GetY();
    }
    return a->GetY();
}

PointPtr CurveData::GetPointAt(double x)
{
    return std::make_shared<Point>(x, GetValue(x));
}

double CurveData::GetLength() const
{
    return Points->empty() ? 0.0 : GetEndX() - GetBeginX() + 1.0;
}

double CurveData::ApplyOptions(double value) const
{
    if (!Options.has_value()) {
        return value;
    }
    const CurveOptions options = Options.get_value();
    value *= options.GetMultiplyFactor();
    const Nullable<double> clipMin = options.GetClipMin();
    const Nullable<double> clipMax = options.GetClipMax();
    if (clipMin.has_value() && clipMin.get_value() > value) {
        value = clipMin.get_value();
    }
    if (clipMax.has_value() && value > clipMax.get_value()) {
        value = clipMax.get_value();
    }
    return value;
}

bool CurveData::IsInSegment(uint32_t index, double x) const
{
    const std::size_t count = Points->size();
    if (index >= count || (*Points)[index]->GetX() > x) {
        return false;
    }
    return index + 1 == count || (*Points)[index + 1]->GetX() > x;
}

std::optional<uint32_t> CurveData::FindSegment(double x)
{
    const auto count = static_cast<uint32_t>(Points->size());
    if (lastSegmentIndex_ >= count) {
        lastSegmentIndex_ = 0;
    }
    for (uint32_t i = lastSegmentIndex_; i < count && i <= lastSegmentIndex_ + 1; ++i) {
        if (IsInSegment(i, x)) {
            lastSegmentIndex_ = i;
            return i;
        }
    }
    const auto upper = std::upper_bound(Points->begin(), Points->end(), x,
                                        [](double value, const PointPtr& point) { return value < point->GetX(); });
    if (upper == Points->begin()) {
        return std::nullopt;
    }
    lastSegmentIndex_ = static_cast<uint32_t>(upper - Points->begin() - 1);
    return lastSegmentIndex_;
}

bool CurveData::GetSegment(double x, PointPtr& a, PointPtr& b)
{
    const std::optional<uint32_t> index = FindSegment(x);
    if (!index || *index + 1 >= Points->size()) {
        return false;
    }
    a = (*Points)[*index];
    b = (*Points)[*index + 1];
    return true;
}

double CurveData::Interpolate(const Point& a, const Point& b, double x)
{
    return QirMath::linear(x - a.GetX(), a.GetY(), b.GetY(), b.GetX() - a.GetX());
}

void CurveData::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    if (Options.has_value()) {
        SerializeAttribute(node, OptionsKey, Options.get_value());
    }
    SerializeList(node, PointsKey, Points);
}

void CurveData::Deserialize(const JSONNode* node)
{
    Serializable::Deserialize(node);
    Options.clear_value();
    if (SerializerHelper::IsAttributeSet(node, OptionsKey)) {
        CurveOptions options(1.0, Nullable<double>(), Nullable<double>());
        options.Deserialize(node->find(OptionsKey));
        Options.set_value(options);
    }
    Points->clear();
    if (const JSONNode* points = node ? node->find(PointsKey) : nullptr) {
        for (const JSONNode& child : *points) {
            auto point = std::make_shared<Point>();
            point->Deserialize(&child);
            Points->push_back(std::move(point));
        }
    }
}

std::string CurveData::GetTypeName() const
{
    return "qirstream.CurveData";
}

} // namespace qirstream
